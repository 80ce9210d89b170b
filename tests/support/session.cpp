/*
 * Runs the emulator on a script in a folder, then turns what it leaves behind into values that
 * tests can compare. The session runners write the input files, start the program and read back
 * the serial transcript. The screen functions all work on a video memory dump and share the same
 * row order, while the key functions build input for xdotool.
 */
#include "session.h"

#include <sstream>

#include "nascom_map.h"
#include "temp_folder.h"

session_run run_session_script(const std::string &script, const session_setup &setup) {
  // Deleted on return, so the transcript has to be in the result by then.
  temp_folder folder;
  return run_session_script_in(folder.path, script, setup);
}

session_run run_session_script_in(const std::string &dir, const std::string &script, const session_setup &setup) {
  put_images(dir, built_monitor(), setup.with_basic ? built_basic() : "");
  write_file(dir + "/session.txt", script);
  for (auto &[name, text] : setup.files) write_file(dir + "/" + name, text);
  std::vector<std::string> argv = {ostrel_binary(), "-i", "session.txt"};
  argv.insert(argv.end(), setup.images.begin(), setup.images.end());
  run_options o;
  o.dir = dir;
  // A nonzero stop_after_ms picks the stop rule and also replaces timeout_ms as the limit.
  o.stop = setup.stop_after_ms ? stop_after_ms : stop_on_halt;
  o.timeout_ms = setup.stop_after_ms ? setup.stop_after_ms : setup.timeout_ms;
  session_run r;
  r.result = run_program(argv, o);
  r.transcript = read_file(dir + "/serialout.txt");
  return r;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A closing newline adds no empty line, but blank lines inside the text are kept: "a\n\nb\n"
  // gives "a", "", "b".
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string video_line(const std::string &video, int line) {
  // substr throws if the dump ends before the line's first visible column.
  return video.substr(line * video_line_bytes + video_first_column, video_columns);
}

std::string screen_rows(const std::string &video) {
  std::string rows;
  for (unsigned row = 0; row < video_lines; row++)
    rows.append("|").append(video_line(video, (row + video_top_line) % video_lines)).append("|\n");
  return rows;
}

std::vector<std::string> screen_lines(const std::string &video) {
  std::vector<std::string> rows;
  for (unsigned row = 0; row < video_lines; row++) {
    std::string text = video_line(video, (row + video_top_line) % video_lines);
    // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the row becomes "".
    rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
  }
  return rows;
}

std::vector<uint8_t> expected_screen(const std::string &video, const uint8_t *font) {
  std::vector<uint8_t> lit(screen_width * screen_height);
  for (int y = 0; y < screen_height; y++)
    for (int x = 0; x < screen_width; x++) {
      // Row 0 shows the top line, rows 1-15 lines 0-14 (written out here, not
      // taken from video_cell, so that the display's own formula is checked).
      unsigned row = y / cell_height, line = row == 0 ? video_top_line : row - 1;
      unsigned address = video_line_bytes * line + video_first_column + x / cell_width;
      // The cast keeps codes from 80H up from turning into negative indexes; cells past the end of
      // a short dump use glyph 0.
      uint8_t glyph = address < video.size() ? (uint8_t)video[address] : 0;
      lit[y * screen_width + x] = (font[glyph_rows * glyph + y % cell_height] >> (7 - x % cell_width)) & 1;
    }
  return lit;
}

std::string keystrokes(const std::vector<std::string> &keys, const std::string &hold) {
  std::string s = "xdotool";
  for (const auto &k : keys) {
    size_t space = k.find(' ');
    // "x sleep 1.5" splits at its first space into key "x" and "sleep 1.5", which replaces the
    // default hold but not the pause after release.
    std::string key = k.substr(0, space), held = space == std::string::npos ? "sleep " + hold : k.substr(space + 1);
    s += " keydown " + key + " " + held + " keyup " + key + " sleep " + hold;
  }
  return s;
}

std::vector<std::string> text_keys(const std::string &text) {
  std::vector<std::string> keys;
  for (char c : text) {
    // Letters and digits are their own key names; other punctuation would need a case here.
    if (c == '\n') keys.push_back("Return");
    else if (c == ' ') keys.push_back("space");
    else if (c == '*') keys.push_back("asterisk");
    else if (c == '=') keys.push_back("equal");
    else keys.push_back(std::string(1, c));
  }
  return keys;
}
