// Tapes as a person uses them, in the real window under Xvfb: a program
// saved with CSAVE in one run is loaded in the next with `-i tapes/FILE`,
// J, CLOAD and RUN typed; a W tape given the same way is in memory at the
// prompt. A HALT leaves the window up, as it always has.
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each key held 0.15 s, so that a machine under load still scans every one.
const std::string key_hold = "0.15";

// The only file in dir/tapes, or "".
std::string the_tape(const std::string &dir) {
  std::vector<std::string> names = names_in(dir + "/tapes");
  return names.size() == 1 ? "tapes/" + names[0] : "";
}

std::string listed(const std::vector<std::string> &names) {
  std::string s = "tapes: ";
  for (const std::string &n : names) s += n + " ";
  return s;
}

std::string shown(const std::vector<std::string> &rows) {
  std::string s;
  for (const std::string &r : rows) s += "|" + r + "|\n";
  return s;
}

class tapes_window : public ::testing::Test {
protected:
  temp_folder folder;
  const std::string dir = folder.path;

  void SetUp() override {
    SKIP_UNLESS_INSTALLED("Xvfb", "xdotool");
    if (const char *asan = getenv("ASAN_OPTIONS")) setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    put_images(dir, built_monitor(), built_basic());
  }

  // A headless run of the script, which ends in a HALT.
  void record(const std::string &script) {
    session_setup setup;
    setup.with_basic = true;
    run_result r = run_session_script_in(dir, script, setup).result;
    ASSERT_FALSE(r.timed_out) << r.err;
  }

  // The window started with -i tape, the lines typed one by one (once
  // "serialout.txt" holds `first`), the screen after them.
  std::vector<std::string> load_and_type(const std::string &tape, const std::vector<std::string> &lines,
                                         const std::string &first = "") {
    std::string dump = screen_after_typing(dir, {"-i", tape}, [&] {
      file_comes_to_hold(dir + "/serialout.txt", first);
      for (const std::string &line : lines) {
        EXPECT_TRUE(shell_run(keystrokes(text_keys(line), key_hold)));
        pause_ms(500);
      }
    });
    return dump.empty() ? std::vector<std::string>() : screen_lines(dump);
  }
};

TEST_F(tapes_window, csave_then_cload_from_the_tape_file) {
  record("J\n10 FOR I=1 TO 4\n20 PRINT I*I;\n30 NEXT\n40 PRINT \"DONE\"\nCSAVE\n" + basic_halt_tail);
  std::string tape = the_tape(dir);
  ASSERT_FALSE(tape.empty()) << listed(names_in(dir + "/tapes"));
  // The monitor leaves a BASIC tape in the drive for CLOAD.
  std::vector<std::string> rows = load_and_type(tape, {"j\n", "cload\n", "run\n"});
  auto run = std::find(rows.begin(), rows.end(), "RUN");
  ASSERT_NE(run, rows.end()) << shown(rows);
  ASSERT_NE(run + 1, rows.end()) << shown(rows);
  EXPECT_EQ(run[1], " 1  4  9  16 DONE") << shown(rows);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "Error"), 0) << shown(rows);
}

// CSAVE typed at the keyboard, then Escape: the tape is kept.
TEST_F(tapes_window, csave_typed_at_the_keyboard_is_kept) {
  std::string dump = screen_after_typing(dir, {}, [&] {
    for (const char *line : {"j\n", "10 print 7\n", "csave\n"}) {
      EXPECT_TRUE(shell_run(keystrokes(text_keys(line), key_hold)));
      pause_ms(500);
    }
    // Escape ends the program at once: not before the machine has saved.
    comes_true([&] { return !names_in(dir + "/tapes").empty(); });
  });
  std::string tape = the_tape(dir);
  ASSERT_FALSE(tape.empty()) << listed(names_in(dir + "/tapes")) << "\n" << (dump.empty() ? "" : shown(screen_lines(dump))) << read_file(dir + "/serialout.txt");
  EXPECT_TRUE(tape.size() > 10 && tape.compare(tape.size() - 10, 10, "-BASIC.bas") == 0) << tape;
  EXPECT_EQ(read_file(dir + "/" + tape), "%OSTREL-BASIC\n10 PRINT 7\n%END\n");
}

// A script leaves its last prompt on the serial line, with no line end; a
// tape saved from the keyboard after it still starts with its own first line.
TEST_F(tapes_window, tapes_saved_from_the_keyboard_after_a_script_are_whole) {
  const struct { const char *typed, *name, *starts; } saves[] = {
      {"w 0 10\n", "-W-0000-0010.nas", "0000 "},
      {"j\n10 print 7\ncsave\n", "-BASIC.bas", "%OSTREL-BASIC\n10 PRINT 7\n"},
  };
  for (const auto &save : saves) {
    temp_folder own;
    put_images(own.path, built_monitor(), built_basic());
    write_file(own.path + "/script.txt", "T 0 10\n");
    screen_after_typing(own.path, {"-i", "script.txt"}, [&] {
      file_comes_to_hold(own.path + "/serialout.txt", "\n0008 ");
      pause_ms(500);
      EXPECT_TRUE(shell_run(keystrokes(text_keys(save.typed), key_hold)));
      comes_true([&] { return !names_in(own.path + "/tapes").empty(); });
    });
    std::vector<std::string> names = names_in(own.path + "/tapes");
    ASSERT_EQ(names.size(), 1u) << listed(names) << read_file(own.path + "/serialout.txt");
    const std::string &name = names[0];
    EXPECT_TRUE(name.size() > strlen(save.name) && name.compare(name.size() - strlen(save.name), std::string::npos, save.name) == 0)
        << name;
    EXPECT_EQ(read_file(own.path + "/tapes/" + name).rfind(save.starts, 0), 0u) << read_file(own.path + "/tapes/" + name);
  }
}

TEST_F(tapes_window, w_tape_from_the_tape_file_is_in_memory) {
  record("M 1000\n11 22 33 44 55 66 77 88 99 AA\n.\nW 1000 100A\n" + monitor_halt_tail);
  std::string tape = the_tape(dir);
  ASSERT_FALSE(tape.empty()) << listed(names_in(dir + "/tapes"));
  // The monitor reads the tape at its prompt, then goes to the keyboard.
  std::vector<std::string> rows = load_and_type(tape, {"t 1000 1008\n"}, "\n00 bad\n");
  auto t = std::find(rows.begin(), rows.end(), "> T 1000 1008");
  ASSERT_NE(t, rows.end()) << shown(rows);
  ASSERT_LT(t + 2, rows.end()) << shown(rows);
  EXPECT_EQ(t[1], "1000 11 22 33 44 55 66 77 88") << shown(rows);
  EXPECT_EQ(t[2], "1008 99 AA 00 00 00 00 00 00") << shown(rows);
}

// In a window a HALT stops the processor and nothing else: the window stays
// until it is closed (here with Escape).
TEST_F(tapes_window, halt_leaves_the_window_up) {
  xvfb_server x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";
  write_file(dir + "/script.txt", monitor_halt_tail);
  run_options o;
  o.dir = dir;
  o.headless = false;
  running_program p = start_program({ostrel_binary(), "-i", "script.txt"}, o);
  std::string win = focus_window("Nascom II");
  EXPECT_FALSE(win.empty()) << "no emulator window";
  comes_true([&] { return stderr_so_far(p).find(halt_notice) != std::string::npos; });
  pause_ms(1000);
  EXPECT_FALSE(wait_for_exit(p, 0)) << "the program ended at the HALT";
  shell_run("xdotool key Escape");
  run_result r = stop_program(p, 0, 10000);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_NE(r.err.find(halt_notice), std::string::npos) << r.err;
}

}  // namespace
