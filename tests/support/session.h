// What the tests that run whole sessions share: running a scripted session
// in a folder of its own, transcripts cut into lines, the screen dump read
// as text and as the picture the window must show, and keys typed with
// xdotool.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "session_script.h"

// What a scripted session runs with, beside its script.
struct session_setup {
  bool with_basic = false;                                   // basic.nal: the built BASIC, else empty
  std::vector<std::pair<std::string, std::string>> files;    // more files in the folder: name, text
  std::vector<std::string> images;                           // more words after -i session.txt
  int stop_after_ms = 0;                                     // 0: the run ends at its HALT
  int timeout_ms = 30000;                                    // the longest wait for the HALT
};

struct session_run {
  run_result result;
  std::string transcript;                                    // "serialout.txt"
};

// The program started headless in a fresh folder holding the built monitor,
// `script` as "session.txt" and what `setup` adds, with -i session.txt; the
// run ends when the processor halts (timed_out if it never does) or after
// setup.stop_after_ms.
session_run run_session_script(const std::string &script, const session_setup &setup = {});
// The same in `dir`, a folder the caller keeps: what the run leaves there
// (tapes/, serialout.txt) is there for the next run.
session_run run_session_script_in(const std::string &dir, const std::string &script, const session_setup &setup = {});

// The lines of a text, without their newlines.
std::vector<std::string> lines_of(const std::string &text);

// The 48 visible characters of line L of a 1024-byte video memory dump.
std::string video_line(const std::string &video, int line);

// The screen as the window shows it, top row (line 15) first, each row
// between bars: for failure messages.
std::string screen_rows(const std::string &video);

// The screen's rows as the window shows them, top row (line 15) first,
// trailing spaces cut.
std::vector<std::string> screen_lines(const std::string &video);

// The picture the window must show for a 1024-byte dump of video memory:
// screen_width x screen_height pixels, row by row, 1 lit and 0 dark, each
// cell the glyph of `font` (glyph_rows bytes a glyph, bit 7 on the left)
// whose rows 0 to cell_height - 1 are drawn.
std::vector<uint8_t> expected_screen(const std::string &video, const uint8_t *font);

// One xdotool command pressing the keys in turn, each held for `hold`
// seconds and followed by a pause as long: enough for the event loop (every
// 33 ms) and a keyboard scan to see it. A key is an xdotool key name
// ("t", "Return", "Shift_L+t"); "x sleep 1.5" holds x that long instead.
std::string keystrokes(const std::vector<std::string> &keys, const std::string &hold = "0.1");

// The keys that type a text, one for each character: a space the space bar,
// a newline Return, '*' and '=' by their names.
std::vector<std::string> text_keys(const std::string &text);
