#include "session.h"

#include <sstream>

#include "nascom_map.h"

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string video_line(const std::string &video, int line) {
  return video.substr(line * video_line_bytes + video_first_column, video_columns);
}

std::string screen_rows(const std::string &video) {
  std::string rows;
  for (unsigned row = 0; row < video_lines; row++)
    rows.append("|").append(video_line(video, (row + video_top_line) % video_lines)).append("|\n");
  return rows;
}

std::string keystrokes(const std::vector<std::string> &keys, const std::string &hold) {
  std::string s = "xdotool";
  for (const auto &k : keys) {
    size_t space = k.find(' ');
    std::string key = k.substr(0, space), held = space == std::string::npos ? "sleep " + hold : k.substr(space + 1);
    s += " keydown " + key + " " + held + " keyup " + key + " sleep " + hold;
  }
  return s;
}
