// The cassette side of the serial port (tapes.cpp): every recording kept as a
// file of its own in "tapes/", and the -i input checked as text.
#pragma once

#include <cstdint>
#include <cstdio>

// Start-up, before the processor starts: the recording under way is written
// out at exit too.
void start_tapes();

// The processor thread, from the ports: the drive LED switched on or off,
// a byte sent on port 1, the next byte of the serial input (EOF at its end).
void tape_led_changed(bool on);
void tape_put(uint8_t value);
int serial_in_get();

// A file opened as the serial input (-i, or chosen on the page): false, once
// a message has said why, if it is not text. A BASIC tape is held back from
// the monitor's look for a script, for CLOAD to read.
bool serial_input_opened(FILE *f, const char *path);

// The main thread: a tape file that could not be written, or serial input
// refused as it arrived, said once each, as a message or on stderr.
void tapes_report_trouble(bool as_message);
