# Fail the build when an assembled ROM outgrows its socket.
file(SIZE ${BIN} size)
if(size GREATER MAX)
  message(FATAL_ERROR "${BIN} is ${size} bytes, more than the ${MAX} its ROM area holds")
endif()
