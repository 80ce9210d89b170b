// Typing at the monitor in a real window: the emulator runs on an X server
// of the test's own, xdotool presses the keys one by one, and the End key's
// "screendump" shows what the monitor made of them.
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::string padded(std::string text) {
  text.resize(48, ' ');
  return text;
}

class monitor_window : public ::testing::Test {
protected:
  temp_folder folder;
  const std::string dir = folder.path;
  std::string image;

  void SetUp() override {
    std::string missing = missing_program({"Xvfb", "xdotool"});
    if (!missing.empty()) {
      GTEST_SKIP() << missing << " is not installed (tools/setup.sh test installs it)";
    }
    image = read_file(OSTREL_MONITOR_IMAGE);
    write_file(dir + "/nassys3.nal", image);
    write_file(dir + "/basic.nal", "");
  }

  // Starts the emulator with these arguments in a window, types the keys,
  // presses End and returns the screen dump ("" if there is none).
  std::string type_at_the_monitor(const std::vector<std::string> &args, const std::vector<std::string> &keys) {
    return screen_after_typing(dir, args, [&] { EXPECT_TRUE(shell_run(keystrokes(keys))); });
  }

  // The line the first record of the image shows: T 0 7.
  std::string first_record() { return image.substr(image.find("\n0000 ") + 1, 28); }

  // Line `at` onwards holds these lines, and the title is on the top row.
  void expect_screen(const std::string &dump, int at, const std::vector<std::string> &lines) {
    EXPECT_EQ(video_line(dump, 15), padded("Ostrel monitor 1.0")) << screen_rows(dump);
    for (size_t i = 0; i < lines.size(); i++)
      EXPECT_EQ(video_line(dump, at + (int)i), padded(lines[i])) << "line " << at + i << "\n" << screen_rows(dump);
  }
};

// Letters without Shift are capitals on the Nascom.
TEST_F(monitor_window, typed_tabulate_shows_on_the_screen) {
  std::string dump = type_at_the_monitor({}, {"t", "space", "0", "space", "7", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> T 0 7", first_record(), "> _"});
}

// Keys tapped with no hold at all, press and release in one go, still each
// reach the monitor: the release waits for the event loop's next turn.
TEST_F(monitor_window, tapped_keys_are_not_lost) {
  std::vector<std::string> taps;
  for (const char *k : {"t", "space", "0", "space", "7", "Return"}) taps.push_back(std::string(k) + " sleep 0");
  std::string dump = type_at_the_monitor({}, taps);
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> T 0 7", first_record(), "> _"});
}

// A script given with -i runs first; when it ends, the keyboard has the monitor.
TEST_F(monitor_window, keyboard_takes_over_when_the_script_ends) {
  write_file(dir + "/session.txt", "A 1 2\n");
  std::string dump = type_at_the_monitor({"-i", "session.txt"}, {"t", "space", "0", "space", "7", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> A 1 2", "0003 0001 FF", "> T 0 7", first_record(), "> _"});
}

// Return takes the line the cursor is on, so an earlier command entered
// again runs again; Shift, Backspace, and a held key repeating.
TEST_F(monitor_window, editing_keys) {
  std::string dump = type_at_the_monitor(
      {}, {"a", "space", "1", "space", "2", "Return", "Up", "Up", "Return", "Shift_L+t", "Shift_L+comma",
           "BackSpace", "Shift_L+2", "x sleep 1.5"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> A 1 2", "0003 0001 FF"});
  std::string line = video_line(dump, 2);
  size_t repeats = line.find_first_not_of('X', 5) - 5;
  EXPECT_EQ(line.substr(0, 5), "> t\"X") << screen_rows(dump);
  EXPECT_GE(repeats, 5u) << "a key held 1.5 s repeats\n" << screen_rows(dump);
  EXPECT_LE(repeats, 40u) << screen_rows(dump);
  EXPECT_EQ(line.substr(5 + repeats), padded("_").substr(0, 43 - repeats)) << screen_rows(dump);
}

// The README's tape round trip: W at the keyboard writes the block to
// "serialout.txt"; started again with -i serialout.txt, the monitor reads
// the records back into memory with no command typed, then T shows them.
TEST_F(monitor_window, tape_round_trip_through_serialout) {
  write_file(dir + "/block.nal", "1000 01 02 03 04 05 06 07 08\n1008 09 0A 0B 0C 0D 0E 0F 10\n");
  std::string written = type_at_the_monitor(
      {"block.nal"}, {"w", "space", "1", "0", "0", "0", "space", "1", "0", "1", "0", "Return"});
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(read_file(dir + "/serialout.txt"),
            "1000 01 02 03 04 05 06 07 08 34\n1008 09 0A 0B 0C 0D 0E 0F 10 7C\n.\n");
  std::string dump = type_at_the_monitor(
      {"-i", "serialout.txt"}, {"t", "space", "1", "0", "0", "0", "space", "1", "0", "0", "f", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> 1000 01 02 03 04 05 06 07 08 34", "00 bad", "> T 1000 100F",
                          "1000 01 02 03 04 05 06 07 08", "1008 09 0A 0B 0C 0D 0E 0F 10", "> _"});
}

// The input ends in the middle of the last record's line: the record still
// counts (stored, its wrong checksum reported), and R ends at once.
TEST_F(monitor_window, last_record_without_a_newline_counts) {
  write_file(dir + "/session.txt", "R\n1000 01 02 03 04 05 06 07 08 35");
  std::string dump = type_at_the_monitor({"-i", "session.txt"}, {"t", "space", "1", "0", "0", "0", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> R", "Bad 1000", "01 bad", "> T 1000", "1000 01 02 03 04 05 06 07 08", "> _"});
}

// Up stops at row 1: the title row is out of the cursor's reach.
TEST_F(monitor_window, cursor_stays_below_the_title) {
  std::string dump = type_at_the_monitor({}, {"Up", "Up", "a", "Up", "space", "1", "space", "2", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> A 1 2", "0003 0001 FF", "> _"});
}
