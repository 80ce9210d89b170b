# SDL 1.2 for the Windows cross-build: the headers Debian's sdl12-compat
# installs (they cover Windows too), an import library for SDL.dll made
# from SDL.def, and the stand-in for SDLmain. Nothing of SDL for Windows is
# needed to build; running the program needs the user's SDL.dll. Linked as
# SDL 1.2 programs are on Windows: a window program (-mwindows), with the
# C++ runtime built in so that SDL.dll is the only library it needs.
find_program(OSTREL_DLLTOOL NAMES x86_64-w64-mingw32-dlltool REQUIRED)
set(sdl_import ${CMAKE_BINARY_DIR}/libSDL.dll.a)
execute_process(
  COMMAND ${OSTREL_DLLTOOL} -d ${CMAKE_CURRENT_LIST_DIR}/SDL.def -l ${sdl_import}
  RESULT_VARIABLE dlltool_status)
if(NOT dlltool_status EQUAL 0)
  message(FATAL_ERROR "dlltool could not make the SDL import library")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/SDL.def)

add_library(sdlmain_standin STATIC ${CMAKE_CURRENT_LIST_DIR}/sdlmain.cpp)

# The name the native build's pkg-config gives SDL, so src/ links it alike.
# Only the SDL folder of the host's headers: the rest of /usr/include is Linux's.
add_library(PkgConfig::SDL INTERFACE IMPORTED)
# The machine library takes the headers alone, as pkg-config would give them.
set(SDL_INCLUDE_DIRS /usr/include/SDL)
set_target_properties(PkgConfig::SDL PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES /usr/include/SDL
  INTERFACE_LINK_LIBRARIES "sdlmain_standin;${sdl_import}"
  INTERFACE_LINK_OPTIONS "-static;-mwindows")

# The one test of the cross-build: what the program needs at run time.
find_program(OSTREL_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
enable_testing()
add_test(NAME windows_imports
  COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${OSTREL_OBJDUMP} -DPROGRAM=$<TARGET_FILE:ostrel>
          -P ${CMAKE_CURRENT_LIST_DIR}/imports.cmake)
