# The build's check that the ROMs and the C++ side describe one machine: each
# value that roms/nascom.inc and src/nascom_map.h both name must be the same.
#
#   cmake -DHEADER=src/nascom_map.h -DINC=roms/nascom.inc [-DSTAMP=file] -P roms/check_map.cmake
#
# The table below is the one place that says which name in nascom.inc is
# which name in nascom_map.h. A name it lists that either file no longer
# defines fails the check too, so a rename on one side is caught rather than
# skipped.
include(${CMAKE_CURRENT_LIST_DIR}/../tools/nascom_map.cmake)

set(same_value
  VIDEO    video_first
  TOPROW   video_top_line_first
  COL0     video_first_column
  NCOLS    video_columns
  P_KBD    port_keyboard
  P_SDATA  port_serial_data
  P_SSTAT  port_serial_status
  LEDBIT   port0_tape_led
  KNEXT    port0_next_row
  KROW0    port0_first_row
  SFREE    status_sender_free
  PORT0    port0_copy
  BASCLD   basic_rom_first
)

nascom_map_read(${HEADER})
nascom_inc_read(${INC})

set(differences "")
list(LENGTH same_value n)
math(EXPR last "${n} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET same_value ${i} inc_name)
  list(GET same_value ${j} map_name)
  if(NOT DEFINED inc_${inc_name})
    string(APPEND differences "\n  ${inc_name}: not defined in ${INC}")
  elseif(NOT DEFINED map_${map_name})
    string(APPEND differences "\n  ${map_name}: not defined in ${HEADER}")
  elseif(NOT "${inc_${inc_name}}" STREQUAL "${map_${map_name}}")
    string(APPEND differences
      "\n  ${inc_name} = ${inc_${inc_name}} in ${INC}, but ${map_name} = ${map_${map_name}} in ${HEADER}")
  endif()
endforeach()

if(differences)
  message(FATAL_ERROR "The two maps of the machine disagree:${differences}\n"
    "(the names are paired in roms/check_map.cmake)")
endif()
if(STAMP)
  file(WRITE ${STAMP} "nascom.inc and nascom_map.h agree\n")
endif()
