# Reading the machine's two maps into CMake variables: src/nascom_map.h (the
# C++ side) and roms/nascom.inc (the ROMs'). Used by the build's check that
# the two agree (roms/check_map.cmake) and by the web page's screen size
# (src/CMakeLists.txt).

# nascom_map_read(<nascom_map.h>): every `constexpr int|unsigned name = value`
# of the header as map_<name> in the caller's scope, its value worked out in
# decimal; values may use numbers (hex too), earlier names and + - * / ( ).
function(nascom_map_read header)
  file(STRINGS ${header} lines REGEX "^constexpr +(int|unsigned) +[a-z_0-9]+ *=")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^constexpr +(int|unsigned) +" "" line "${line}")
    string(REGEX REPLACE ";.*" "" line "${line}")
    # One declaration may name several constants: a = 1, b = 2.
    string(REPLACE "," ";" parts "${line}")
    foreach(part IN LISTS parts)
      if(NOT part MATCHES "^ *([a-z_0-9]+) *= *(.+[^ ]) *$")
        message(FATAL_ERROR "${header}: cannot read \"${part}\"")
      endif()
      _nascom_map_define(map_ ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" "${header}")
    endforeach()
  endforeach()
endfunction()

# nascom_inc_read(<nascom.inc>): every `NAME: equ value` as inc_<NAME>.
function(nascom_inc_read inc)
  file(STRINGS ${inc} lines REGEX "^[A-Za-z_][A-Za-z_0-9]*:[ \t]*equ[ \t]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^([A-Za-z_][A-Za-z_0-9]*):[ \t]*equ[ \t]+([^;]*[^; \t])" _ "${line}")
    _nascom_map_define(inc_ ${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" "${inc}")
  endforeach()
endfunction()

# <prefix><name> = expr worked out, in the reading function's scope (for the
# names after it) and in its caller's.
macro(_nascom_map_define prefix name expr file)
  _nascom_map_eval(_value "${expr}" ${prefix} "${file}")
  set(${prefix}${name} ${_value})
  set(${prefix}${name} ${_value} PARENT_SCOPE)
endmacro()

# value = expr worked out, with every name in it replaced by <prefix><name>
# from the caller's scope and hex written 0x1F or 1Fh. A value that is not
# made of numbers, known names and + - * / ( ) (an assembler expression such
# as `$`) is kept as written.
macro(_nascom_map_eval out expr prefix file)
  set(_e " ${expr} ")
  string(REGEX REPLACE "([^A-Za-z_0-9])([0-9][0-9a-fA-F]*)[hH]([^A-Za-z_0-9])" "\\10x\\2\\3" _e "${_e}")
  string(REGEX REPLACE "0[xX][0-9a-fA-F]+|[0-9]+" "" _words "${_e}")
  string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]*" _names "${_words}")
  set(_ok TRUE)
  foreach(_n IN LISTS _names)
    if(DEFINED ${prefix}${_n})
      string(REGEX REPLACE "([^A-Za-z_0-9])${_n}([^A-Za-z_0-9])" "\\1${${prefix}${_n}}\\2" _e "${_e}")
    else()
      set(_ok FALSE)
    endif()
  endforeach()
  if(_ok AND _e MATCHES "^[0-9a-fA-FxX +*/()-]+$")
    math(EXPR ${out} "${_e}")
  else()
    set(${out} "${expr}")
  endif()
endmacro()
