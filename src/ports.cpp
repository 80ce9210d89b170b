// The I/O ports: keyboard scanning and tape LED on port 0, the serial data
// register on port 1 and its status on port 2. The core calls in and out for
// every IN and OUT instruction, on the processor thread.
//
//   port 0 out  bit 0 falling: next keyboard row (stops at 9)
//               bit 1 falling: back to row 0 (wins when both fall at once)
//               bit 4: tape LED, which lets serial input flow; going off,
//               it ends a tape write, so the serial output goes to disk
//               and the recording to a file of its own (tapes.cpp)
//   port 0 in   the selected row of the key matrix, active low; the
//               strobes and reads tell the key queue of each scan
//   port 1      out: a byte to "serialout.txt" (serialout.cpp) and to the
//               tape recorder; in: the next byte of the -i file, checked as
//               text (tapes.cpp), its last line ended (serialin.cpp)
//   port 2 in   bit 7 a byte is waiting, bit 6 the transmitter is free
//
// Every other port does nothing; with -v its accesses are traced on stdout.
#include "ostrel.h"
#include "msgbox.h"
#include "tapes.h"

uint8_t port0;
uint8_t keyp;
std::atomic<uint8_t> keym[key_rows];
int tape_led;
FILE *serial_in;
int serial_input_available;

// Serial input flows only while the tape LED is on and the file has not run out.
static bool input_ready() { return tape_led && serial_input_available; }

int in(int port) {
  switch (port) {
  case port_keyboard:
    key_row_read(keyp);
    return (uint8_t)~keym[keyp].load(std::memory_order_relaxed);
  case port_serial_data: {
    if (!input_ready()) return 0x00;
    return serial_input_byte();
  }
  case port_serial_status:
    return input_ready() ? status_byte_waiting | status_sender_free : status_sender_free;
  default:
    if (verbose) printf("IN <- [%02x]\n", port);
    return 0x00;
  }
}

void out(int port, uint8_t value) {
  switch (port) {
  case port_keyboard: {
    uint8_t fell = port0 & ~value;
    port0 = value;
    if ((fell & port0_next_row) && keyp < last_key_row) keyp++;
    if (fell & port0_first_row) {
      keyp = 0;
      key_scan_start();
    }
    int was_on = tape_led;
    tape_led = (value & port0_tape_led) != 0;
    if (fell & port0_tape_led) serial_flush();
    if (tape_led != was_on) tape_led_changed(tape_led);
    break;
  }
  case port_serial_data:
    serial_put(value);
    tape_put(value);
    break;
  default:
    if (verbose) printf("OUT [%02x] <- %02x\n", port, value);
    break;
  }
}
