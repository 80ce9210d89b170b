// Typing at the monitor in a real window: the emulator runs on an X server
// of the test's own, xdotool presses the keys one by one, and the End key's
// "screendump" shows what the monitor made of them.
#include "nascom_map.h"
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

static std::string padded(std::string text) {
  text.resize(video_columns, ' ');
  return text;
}

class monitor_window : public ::testing::Test {
protected:
  temp_folder folder;
  const std::string dir = folder.path;
  std::string image;

  void SetUp() override {
    SKIP_UNLESS_INSTALLED("Xvfb", "xdotool");
    image = built_monitor();
    put_images(dir, image);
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
// reach the monitor: the key queue lets the machine scan the press before
// the release.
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

// A command entered again from the screen writes its output over the row
// below it, and that row is blanked first: here "Error" replaces the record
// that T showed, and the prompt comes on the row below.
TEST_F(monitor_window, output_after_an_edited_line_starts_on_a_blank_row) {
  std::string dump = type_at_the_monitor(
      {}, {"t", "space", "0", "space", "7", "Return", "b", "space", "0", "Return", "Up", "Up", "Up", "b", "Return"});
  ASSERT_FALSE(dump.empty());
  expect_screen(dump, 0, {"> B 0 7", "Error", "> _", "> "});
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


// Writing and reading a tape through the window is slow on a loaded machine.
constexpr int tape_bound_ms = 30000;

static int records_in(const std::string &text) {
  int n = 0;
  for (const std::string &l : lines_of(text)) n += l.size() == 31 && l[4] == ' ';
  return n;
}

// A key pressed while W writes stops it; the tape then ends with a line
// "Stopped" before its ".", so that R and V can tell it is cut short.
TEST_F(monitor_window, key_stops_a_write_and_marks_the_tape) {
  std::string out = dir + "/serialout.txt";
  std::string dump = screen_after_typing(dir, {}, [&] {
    ASSERT_TRUE(shell_run(keystrokes({"w", "space", "0", "space", "f", "f", "f", "f", "Return"})));
    ASSERT_TRUE(file_comes_to_hold(out, "0100 ", tape_bound_ms)) << "W did not start writing";
    ASSERT_TRUE(shell_run(keystrokes({"space"}, "0.3")));
    EXPECT_TRUE(file_comes_to_hold(out, "\n.\n", tape_bound_ms)) << "W did not end";
  });
  std::string tape = read_file(out);
  ASSERT_GE(tape.size(), 200u);
  EXPECT_EQ(tape.substr(tape.size() - 11), "\nStopped\n.\n") << tape.substr(tape.size() - 200);
  EXPECT_LT(records_in(tape), 8191) << "the whole range was written";
  expect_screen(dump, 0, {"> W 0 FFFF", "> _"});
}

// A tape that keeps coming is stopped by a key within moments: the read ends
// and reports long before the tape would have run out (40 s at the least).
TEST_F(monitor_window, key_stops_a_tape_read_while_it_flows) {
  std::string tape = "R\n";
  for (int i = 0; i < 15000; i++) tape += "2000 00 00 00 00 00 00 00 00 20\n";
  write_file(dir + "/tape.txt", tape + ".\n");
  std::string out = dir + "/serialout.txt";
  screen_after_typing(dir, {"-i", "tape.txt"}, [&] {
    ASSERT_TRUE(file_comes_to_hold(out, "> R\n", tape_bound_ms)) << "R did not start";
    pause_ms(500);
    EXPECT_EQ(read_file(out).find(" bad\n"), std::string::npos) << "R ended by itself";
    ASSERT_TRUE(shell_run(keystrokes({"space"}, "0.3")));
    EXPECT_TRUE(file_comes_to_hold(out, "> R\n00 bad\n", 10000)) << "R read on after the key";
  });
}

// With the serial input used up, V waits for a tape as a cassette deck would,
// until a key stops it; then it says that nothing was read.
TEST_F(monitor_window, verify_waits_for_a_tape_until_a_key) {
  write_file(dir + "/tape.txt", "1000 01 02 03 04 05 06 07 08 34\n.\n");
  std::string shown;
  std::string dump = screen_after_typing(dir, {"-i", "tape.txt"}, [&] {
    pause_ms(500);
    ASSERT_TRUE(shell_run(keystrokes({"v", "Return"})));
    pause_ms(1000);
    ASSERT_TRUE(shell_run("xdotool keydown End sleep 0.1 keyup End"));
    comes_true([&] { return read_file(dir + "/screendump").size() == 1024; }, 10000);
    shown = read_file(dir + "/screendump");
    unlink((dir + "/screendump").c_str());
    ASSERT_TRUE(shell_run(keystrokes({"space"})));
  });
  ASSERT_EQ(shown.size(), 1024u);
  expect_screen(shown, 0, {"> 1000 01 02 03 04 05 06 07 08 34", "00 bad", "> V", "_"});
  expect_screen(dump, 0, {"> 1000 01 02 03 04 05 06 07 08 34", "00 bad", "> V", "No tape", "> _"});
}
