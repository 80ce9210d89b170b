// BASIC's CSAVE and CLOAD on the machine in-process: the monitor and BASIC
// on the core with no pacing, the serial input from a scratch file in
// script mode, the serial output into another scratch file, and the test
// looking in between instructions. What has reached the output file is what
// a kill would leave on disk; instructions stand for time at the emulator's
// pace of 900 a millisecond.
#include "machine_session.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

// No window here to be closed.
void look_for_window_close() {}

namespace {

const uint64_t tenth_of_a_second = 90000;  // instructions at 900 a millisecond

const uint64_t give_up = 300000000;        // a run that has not halted by then never will

uint64_t executed;
std::function<void()> each_step;  // called before every instruction

int step() {
  ++executed;
  if (each_step) each_step();
  if (executed < give_up) return 0;
  ram_set(0, 0x76);  // a HALT at 0, where the core goes on
  return 1;
}

// Runs J and then `script` typed at BASIC's prompt, then basic_halt_tail,
// until its HALT; `watch` runs before every instruction.
void run_basic(const std::string &script, const std::function<void()> &watch = nullptr) {
  const char *failed = begin_machine_session(MONITOR_NAL, BASIC_NAL, basic_script(script));
  ASSERT_EQ(failed, nullptr) << failed << " (build the roms target first)";
  executed = 0;
  each_step = watch;
  simz80(0, 1, step);
  each_step = nullptr;
  EXPECT_LT(executed, give_up) << "the script never came to its HALT";
}

// The space bar: row 7, bit 4 of the key matrix.
void space(bool down) { keym[7].store(down ? 0x10 : 0, std::memory_order_relaxed); }

// In script and X mode the monitor keeps the drive LED on. CSAVE turns it
// off for a moment at its end, the host's sign to write the recording out:
// so the tape is in the file before anything that comes after it, with no
// timer having run.
TEST(basic_tape, csave_is_written_out_at_its_end) {
  run_basic("10 PRINT 1\nCSAVE:PRINT \"AFTER\"\n");
  std::string out = written();
  end_machine_session();
  const std::string tape = "%OSTREL-BASIC\n10 PRINT 1\n%END\n";
  ASSERT_GE(out.size(), tape.size()) << out;
  EXPECT_EQ(out.substr(out.size() - tape.size()), tape) << out;
}

// A key stops CLOAD within a tenth of a second wherever the reading is:
// among lines that are no tape (nothing read, the program kept) and while
// the lines of a tape are entered, long lines dense with keywords among
// them.
TEST(basic_tape, a_key_stops_cload_within_a_tenth_of_a_second) {
  std::string junk, tape = "%OSTREL-BASIC\n";
  for (int i = 0; i < 3000; i++) junk += "NO TAPE HERE, JUST TEXT THAT GOES ON AND ON\n";
  for (int n = 1; n <= 300; n++) {
    tape += std::to_string(n) + (n % 3 ? " IFA1>B1ANDC1<D1ORE1=F1THENPRINTA1;B1;C1:GOSUB9000:LETG1=H1*I1+J1-K1:NEXTL1:INPUTM1,N1:READO1,P1,Q1"
                                       : " PRINT \"A SHORT LINE\"") + "\n";
  }
  tape += "%END\n";
  struct row { const char *what; const std::string *input; uint64_t press_at; const char *said; };
  const row table[] = {
      {"among lines that are no tape", &junk, 400000, "NOTHING READ\nOK\n"},
      {"among lines that are no tape, later", &junk, 2000000, "NOTHING READ\nOK\n"},
      {"early in the tape", &tape, 2000000, "BREAK\nOK\n"},
      {"later in the tape", &tape, 9000000, "BREAK\nOK\n"},
  };
  for (const row &r : table) {
    uint64_t pressed = 0, seen = 0;
    size_t before = 0;
    run_basic("10 PRINT \"KEPT\"\nCLOAD\n" + *r.input + "LIST 10\n", [&] {
      if (!pressed && executed == r.press_at) {
        serial_flush();
        before = written().size();
        space(true);
        pressed = executed;
      } else if (pressed && !seen && executed % 100 == 0) {
        serial_flush();
        if (written().size() > before) {
          seen = executed;
          space(false);
        }
      }
    });
    serial_flush();
    std::string out = written();
    end_machine_session();
    ASSERT_TRUE(pressed && seen) << r.what << "\n" << out.substr(0, 300);
    EXPECT_LE(seen - pressed, tenth_of_a_second) << r.what;
    std::string after_cload = out.substr(std::min(out.size(), out.find("CLOAD\n") + 6));
    EXPECT_EQ(after_cload.substr(0, strlen(r.said)), r.said) << r.what;
    if (r.input == &junk) {
      EXPECT_NE(out.find("LIST 10\n10 PRINT \"KEPT\"\n"), std::string::npos) << r.what;
    }
    std::printf("%s: stopped %llu instructions after the press\n", r.what, (unsigned long long)(seen - pressed));
  }
}

}  // namespace
