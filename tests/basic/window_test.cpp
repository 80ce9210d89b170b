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
      for (char c : w) keys.push_back(c == ' ' ? std::string("space") : std::string(1, c));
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
    std::string missing = missing_program({"Xvfb", "xdotool"});
    if (!missing.empty()) {
      GTEST_SKIP() << missing << " is not installed (tools/setup.sh test installs it)";
    }
    write_file(dir + "/nassys3.nal", read_file(MONITOR_NAL));
    write_file(dir + "/basic.nal", read_file(BASIC_NAL));
  }

  // Starts the emulator in a window and types each group of keys, pausing
  // `think_ms` after each; then End, and the screen dump ("" if none).
  std::string type(const std::vector<std::vector<std::string>> &groups, int think_ms = 300) {
    return screen_after_typing(dir, {}, [&] {
      for (const auto &keys : groups) {
        EXPECT_TRUE(shell_run(keystrokes(keys_of(keys), "0.08")));
        pause_ms(think_ms);
      }
    });
  }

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

}  // namespace
