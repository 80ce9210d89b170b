// W's records as a recording of their own, on a bare machine (the in-process
// session: memory, the ports and the core, no event loop). In script mode the
// drive LED stays on, so W flips it off just before its first record and
// just after its last line; the emulator writes out the serial output
// whenever the LED goes off. Nothing else writes it out here, so what the
// file holds at the HALT is what those two edges wrote: everything up to the
// end of the tape, nothing after it.
#include "machine_session.h"

#include <gtest/gtest.h>

#include <string>

// No window here to be closed.
void look_for_window_close() {}

namespace {

int no_pause() { return 0; }

// Runs the monitor on `script` until its HALT, with the keys `held` of key
// matrix row `row` down all along; returns what reached the file.
std::string written_by_the_led(const std::string &script, int row = 0, uint8_t held = 0) {
  const char *failed = begin_machine_session(MONITOR_NAL, BASIC_NAL, script + monitor_halt_tail);
  EXPECT_EQ(failed, nullptr) << failed << " (build the roms target first)";
  if (failed) return "";
  keym[row].store(held, std::memory_order_relaxed);
  simz80(0, 900, no_pause);
  std::string file = written();
  serial_flush();  // the rest, so that the next session's file does not get it
  keym[row].store(0, std::memory_order_relaxed);
  end_machine_session();
  return file;
}

}  // namespace

TEST(monitor_recording, ends_with_the_led_going_off_in_script_mode) {
  EXPECT_EQ(written_by_the_led("W 1000 1010\n"),
            "> W 1000 1010\n"
            "1000 00 00 00 00 00 00 00 00 10\n"
            "1008 00 00 00 00 00 00 00 00 18\n"
            ".\n");
}

// A key stops W after the record it is writing; the tape then ends with a
// "Stopped" line before its "." (and is written out as well).
TEST(monitor_recording, stopped_by_a_key_ends_with_its_mark) {
  EXPECT_EQ(written_by_the_led("W 1000 1100\n", 7, 0x10),  // the space bar held
            "> W 1000 1100\n"
            "1000 00 00 00 00 00 00 00 00 10\n"
            "Stopped\n"
            ".\n");
}
