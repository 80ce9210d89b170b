// The serial input as port 1 reads it: the -i file (or the page's chosen
// file) one byte at a time, on the processor thread, as tapes.cpp passes it
// on once judged to be text.
//
// A script whose last line has no line end would leave that line typed at
// the prompt but never run: at the end of the input a missing line end is
// supplied.
#include "ostrel.h"
#include "tapes.h"

static bool serial_input_line_open;

// Only the read that finds no more data turns input off, and it reads 0xFF.
// A read error ends the tape too, or the machine would read 0xFF for ever.
int serial_input_byte() {
  int c = serial_in_get();
  if (c == EOF) {
    if (serial_in && !ferror(serial_in) && serial_input_line_open) {
      serial_input_line_open = false;
      return '\n';
    }
    serial_input_available = 0;
    return 0xFF;
  }
  serial_input_line_open = c != '\n' && c != '\r';
  return c;
}

void restart_serial_input() { serial_input_line_open = false; }
