// What the tests that run whole sessions share: transcripts cut into lines,
// the screen dump read as text, and keys typed with xdotool.
#pragma once

#include <string>
#include <vector>

// The lines of a text, without their newlines.
std::vector<std::string> lines_of(const std::string &text);

// The 48 visible characters of line L of a 1024-byte video memory dump.
std::string video_line(const std::string &video, int line);

// The screen as the window shows it, top row (line 15) first, each row
// between bars: for failure messages.
std::string screen_rows(const std::string &video);

// One xdotool command pressing the keys in turn, each held for `hold`
// seconds and followed by a pause as long: enough for the event loop (every
// 33 ms) and a keyboard scan to see it. A key is an xdotool key name
// ("t", "Return", "Shift_L+t"); "x sleep 1.5" holds x that long instead.
std::string keystrokes(const std::vector<std::string> &keys, const std::string &hold = "0.1");
