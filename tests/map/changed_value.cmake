# nascom.inc with its first visible column moved by one must fail the check,
# and the failure must name both sides of the pair.
file(READ ${INC} inc)
string(REGEX REPLACE "(\nCOL0:[ \t]*equ[ \t]+)[0-9]+" "\\111" changed "${inc}")
if(changed STREQUAL inc)
  message(FATAL_ERROR "no COL0 in ${INC} to change")
endif()
file(WRITE ${WORK}/col0_changed.inc "${changed}")
execute_process(COMMAND ${CMAKE_COMMAND} -DHEADER=${HEADER} -DINC=${WORK}/col0_changed.inc -P ${CHECK}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "the check passed a nascom.inc whose COL0 is 11")
endif()
if(NOT err MATCHES "COL0 = 11 in [^\n]*, but video_first_column = 10 in")
  message(FATAL_ERROR "the check failed, but not on COL0:\n${err}")
endif()
