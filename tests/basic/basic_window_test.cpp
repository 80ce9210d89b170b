// BASIC typed at the keyboard of the real window: the emulator on an X
// server of the test's own, xdotool pressing the keys one at a time, and
// the End key's "screendump" showing the screen afterwards.
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

// The keys that type these words: a word that starts with a capital, holds
// a '+' or is "space" or "minus" is a key name ("Return", "End",
// "Control_L+c"); each character of any other word is a key of its own, a
// space being the space bar.
std::vector<std::string> keys_of(const std::vector<std::string> &words) {
  std::vector<std::string> keys;
  for (const auto &w : words) {
    bool name = isupper((unsigned char)w[0]) || w == "space" || w == "minus" || w.find('+') != std::string::npos;
    if (name) {
      keys.push_back(w);
    } else {
      for (const std::string &k : text_keys(w)) keys.push_back(k);
    }
  }
  return keys;
}

// Visible line L of video memory (line 15 is the top row), spaces cut off.
std::string line_of(const std::string &video, int line) {
  std::string text = video_line(video, line);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class basic_window : public ::testing::Test {
protected:
  temp_folder folder;
  const std::string dir = folder.path;

  void SetUp() override {
    SKIP_UNLESS_INSTALLED("Xvfb", "xdotool");
    put_images(dir, built_monitor(), built_basic());
  }

  // Starts the emulator in a window with `args` and types each group of
  // keys, pausing `think_ms` after each; then End, and the screen dump ("" if none).
  std::string type_with(const std::vector<std::string> &args, const std::vector<std::vector<std::string>> &groups,
                        int think_ms) {
    return screen_after_typing(dir, args, [&] {
      for (const auto &keys : groups) {
        EXPECT_TRUE(shell_run(keystrokes(keys_of(keys), "0.08")));
        pause_ms(think_ms);
      }
    });
  }

  std::string type(const std::vector<std::vector<std::string>> &groups, int think_ms = 300) {
    return type_with({}, groups, think_ms);
  }

  // As type, with the emulator started on the serial input `script`.
  std::string type_after_script(const std::string &script, const std::vector<std::vector<std::string>> &groups,
                                int think_ms = 300) {
    write_file(dir + "/script.txt", script);
    return type_with({"-i", "script.txt"}, groups, think_ms);
  }

  // Waits (up to 30 s) until "serialout.txt" holds `text`; true if it came.
  bool transcript_shows(const std::string &text) { return file_comes_to_hold(dir + "/serialout.txt", text, 30000); }

  void expect_lines(const std::string &dump, const std::vector<std::string> &lines) {
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_EQ(line_of(dump, (int)i), lines[i]) << "line " << i << "\n" << screen_rows(dump);
  }
};

// J at the monitor's prompt, then a program typed and run.
TEST_F(basic_window, j_then_a_typed_program_runs) {
  std::string dump = type({{"j", "Return"}, {"10 print 50", "minus", "8", "Return"}, {"run", "Return"}});
  ASSERT_FALSE(dump.empty());
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", "10 PRINT 50-8", "RUN", " 42", "OK", "_"});
}

// Ctrl+C stops an endless loop, and the program is still there. The keys
// are held longer than a typed key, so that a loaded machine cannot take the
// press and the release in one turn of the event loop.
TEST_F(basic_window, ctrl_c_stops_a_running_program_and_keeps_it) {
  std::string dump = type({{"j", "Return"}, {"10 goto 10", "Return"}, {"run", "Return"},
                           {"Control_L+c sleep 0.25"}, {"list", "Return"}}, 600);
  ASSERT_FALSE(dump.empty());
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", "10 GOTO 10", "RUN", "BREAK IN 10", "OK",
                      "LIST", "10 GOTO 10", "OK", "_"});
}

// A listed line changed on the screen with the arrow keys and entered again
// with Return replaces the stored line.
TEST_F(basic_window, a_listed_line_edited_on_the_screen_replaces_it) {
  std::string dump = type({{"j", "Return"}, {"10 print 1", "Return"}, {"list", "Return"}, {"Up", "Up"},
                           {"Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right", "Right"},
                           {"2", "Return"}, {"run", "Return"}});
  ASSERT_FALSE(dump.empty());
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", "10 PRINT 1", "LIST", "10 PRINT 2", "RUN",
                      " 2", "OK", "_"});
}

// Return on an edited line leaves the line below it on the screen, so it
// can be changed next with the arrow keys and entered in turn.
TEST_F(basic_window, listed_lines_edited_one_after_the_other) {
  const std::vector<std::string> right9(9, "Right");
  std::vector<std::string> to_first = {"Up", "Up", "Up"};
  to_first.insert(to_first.end(), right9.begin(), right9.end());
  std::string dump = type({{"j", "Return"}, {"10 print 1", "Return"}, {"20 print 2", "Return"}, {"list", "Return"},
                           to_first, {"5", "Return"}, right9, {"6", "Return"}, {"Down"}, {"run", "Return"}});
  ASSERT_FALSE(dump.empty());
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", "10 PRINT 1", "20 PRINT 2", "LIST",
                      "10 PRINT 5", "20 PRINT 6", "OK", "RUN", " 5", " 6", "OK", "_"});
}

// Ctrl+G typed inside a string is a BEL: the screen shows its symbol, and
// the stored line keeps it, as LIST and RUN show.
TEST_F(basic_window, a_bel_typed_into_a_string_is_kept) {
  std::string dump = type({{"j", "Return"},
                           {"10 print", "space", "Shift_L+2", "a", "Control_L+g", "b", "Shift_L+2", "Return"},
                           {"list", "Return"}, {"run", "Return"}});
  ASSERT_FALSE(dump.empty());
  const std::string line = "10 PRINT \"A\x07" "B\"";
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", line, "LIST", line, "OK", "RUN",
                      "A\x07" "B", "OK", "_"});
}

// CLOAD waits for a tape while nothing comes, also once the serial input
// has ended (lines that are no tape, then the end of the -i file): the
// keyboard takes over, a key stops the wait, and the program is still the
// one typed before.
TEST_F(basic_window, cload_waits_for_a_tape_and_a_key_stops_it_with_the_program_kept) {
  std::string dump = type_after_script("J\n10 PRINT 1\nCLOAD\nNOT A TAPE\n", {{"space"}, {"list", "Return"}}, 1000);
  ASSERT_FALSE(dump.empty());
  expect_lines(dump, {"> J", "OSTREL BASIC", "50918 BYTES FREE", "OK", "10 PRINT 1", "CLOAD", "NOTHING READ", "OK",
                      "LIST", "10 PRINT 1", "OK", "_"});
}

// A key stops CLOAD while serial data keeps coming (lines that are no tape,
// far more than it could read while the test runs).
TEST_F(basic_window, a_key_stops_cload_while_data_keeps_coming) {
  std::string junk;
  for (int i = 0; i < 400000; i++) junk += "9999\n";  // (typed afterwards, a line number alone deletes nothing)
  write_file(dir + "/script.txt", "J\nCLOAD\n" + junk);
  bool stopped = false;
  screen_after_typing(dir, {"-i", "script.txt"}, [&] {
    ASSERT_TRUE(transcript_shows("CLOAD\n"));
    pause_ms(500);
    EXPECT_TRUE(shell_run(keystrokes({"space"}, "0.08")));
    stopped = transcript_shows("CLOAD\nNOTHING READ\nOK\n");
  });
  EXPECT_TRUE(stopped) << read_file(dir + "/serialout.txt").substr(0, 400);
}

}  // namespace
