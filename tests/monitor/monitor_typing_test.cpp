// Typing at the monitor in a real window at the speeds and overlaps a person
// or a keyboard macro types with: every key of a long run must arrive once,
// in order, unchanged, also while every core of the host is kept busy.
//
// Each run types five lines of 40 keys (a '.' and 39 letters, digits and
// symbols, Shift on about a third) with Return after each, so 205 keys. The
// monitor answers each line with "Error"; its echo of the line on the
// screen is compared with the line typed.
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// An xdotool key name, and what the Nascom makes of it plain and with Shift.
struct key { const char *name; char plain, shifted; };
const key keys[] = {
    {"a", 'A', 'a'}, {"b", 'B', 'b'}, {"c", 'C', 'c'}, {"d", 'D', 'd'}, {"e", 'E', 'e'}, {"f", 'F', 'f'},
    {"g", 'G', 'g'}, {"h", 'H', 'h'}, {"i", 'I', 'i'}, {"j", 'J', 'j'}, {"k", 'K', 'k'}, {"l", 'L', 'l'},
    {"m", 'M', 'm'}, {"n", 'N', 'n'}, {"o", 'O', 'o'}, {"p", 'P', 'p'}, {"q", 'Q', 'q'}, {"r", 'R', 'r'},
    {"s", 'S', 's'}, {"t", 'T', 't'}, {"u", 'U', 'u'}, {"v", 'V', 'v'}, {"w", 'W', 'w'}, {"x", 'X', 'x'},
    {"y", 'Y', 'y'}, {"z", 'Z', 'z'}, {"0", '0', '@'}, {"1", '1', '!'}, {"2", '2', '"'}, {"3", '3', '#'},
    {"4", '4', '$'}, {"5", '5', '%'}, {"6", '6', '&'}, {"7", '7', '\''}, {"8", '8', '('}, {"9", '9', ')'},
    {"comma", ',', '<'}, {"period", '.', '>'}, {"slash", '/', '?'}, {"semicolon", ';', '+'},
    {"apostrophe", ':', '*'}, {"minus", '-', '='}, {"bracketleft", '[', '{'}, {"space", ' ', ' '},
};

struct stroke { std::string name; bool shift; };

// The keys of one run and the lines they type: the same every run.
std::vector<stroke> strokes(std::vector<std::string> &lines) {
  std::vector<stroke> s;
  unsigned seed = 12345;
  auto next = [&] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int l = 0; l < 5; l++) {
    std::string line = ".";
    s.push_back({"period", false});
    while (line.size() < 40) {
      const key &k = keys[next() % (sizeof keys / sizeof *keys)];
      // Overlapped strokes never press a key that is still down.
      bool recent = false;
      for (size_t i = s.size() >= 2 ? s.size() - 2 : 0; i < s.size(); i++) recent |= s[i].name == k.name;
      if (recent || (k.plain == ' ' && line.back() == ' ')) continue;
      bool shift = next() % 3 == 0 && k.plain != ' ';
      s.push_back({k.name, shift});
      line += shift ? k.shifted : k.plain;
    }
    // A line the monitor shows as typed: no trailing space (the screen editor drops it).
    if (line.back() == ' ') {
      s.back() = {"x", false};
      line.back() = 'X';
    }
    s.push_back({"Return", false});
    lines.push_back(line);
  }
  return s;
}

// How a run presses the keys.
struct pattern {
  const char *name;
  int period_ms;   // from one key going down to the next
  int hold_ms;     // each key held
  bool same_instant;  // a shifted key goes down at the same instant as its Shift
};

// One xdotool command for the whole run: the presses and releases in time
// order, with the sleeps between them.
std::string xdotool_command(const pattern &p, const std::vector<stroke> &s) {
  struct event { int t, order; std::string what; };
  std::vector<event> ev;
  for (size_t i = 0; i < s.size(); i++) {
    int t = (int)i * p.period_ms + 10;
    std::string k = s[i].name;
    if (!s[i].shift) {
      ev.push_back({t, 1, "keydown " + k});
    } else if (p.same_instant) {
      // Both in one go, as a chord; let go in turn Shift first and the key first.
      // (A key that comes a moment before its Shift is the unit tests'.)
      ev.push_back({t, 1, "keydown --delay 0 Shift_L+" + k});
      ev.push_back({t + p.hold_ms, i % 2 ? 0 : 2, "keyup --delay 0 Shift_L"});
    } else {
      // Shift comes a little before its key and goes before the next key.
      int lead = std::min(10, p.period_ms / 4);
      ev.push_back({t - lead, 1, "keydown Shift_L"});
      ev.push_back({t + std::min(p.hold_ms, p.period_ms - 2 * lead), 0, "keyup Shift_L"});
      ev.push_back({t, 2, "keydown " + k});
    }
    ev.push_back({t + p.hold_ms, 1, "keyup " + k});
  }
  std::stable_sort(ev.begin(), ev.end(), [](const event &a, const event &b) {
    return a.t != b.t ? a.t < b.t : a.order < b.order;
  });
  std::string cmd = "xdotool";
  int now = 0;
  char buf[32];
  for (const event &e : ev) {
    if (e.t > now) {
      snprintf(buf, sizeof buf, " sleep %.3f", (e.t - now) / 1000.0);
      cmd += buf;
      now = e.t;
    }
    cmd += " " + e.what;
  }
  return cmd;
}

// A busy loop on every core while it exists.
struct host_load {
  std::vector<pid_t> pids;
  explicit host_load(bool on) {
    unsigned n = on ? std::max(1u, std::thread::hardware_concurrency()) : 0;
    for (unsigned i = 0; i < n; i++) {
      pid_t pid = fork();
      if (pid == 0) {
        for (;;) __asm__ volatile("");
      }
      if (pid > 0) pids.push_back(pid);
    }
  }
  ~host_load() {
    for (pid_t pid : pids) kill(pid, SIGKILL);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
  }
};

const pattern patterns[] = {
    {"keys_10_a_second_held_80_ms", 100, 80, false},
    {"keys_20_a_second_held_10_ms", 50, 10, false},
    {"keys_12_a_second_overlapping_by_50_ms", 83, 133, false},
    {"keys_12_a_second_overlapping_by_100_ms", 83, 183, false},
    {"shift_at_the_same_instant_as_its_key", 100, 60, true},
};

}  // namespace

class monitor_typing : public ::testing::TestWithParam<std::tuple<pattern, bool>> {};

TEST_P(monitor_typing, every_key_arrives_once_in_order) {
  SKIP_UNLESS_INSTALLED("Xvfb", "xdotool");
  const pattern &p = std::get<0>(GetParam());
  temp_folder folder;
  put_images(folder.path, built_monitor());
  std::vector<std::string> lines;
  std::vector<stroke> s = strokes(lines);
  std::string cmd = xdotool_command(p, s);
  std::string dump;
  {
    host_load load(std::get<1>(GetParam()));
    dump = screen_after_typing(folder.path, {}, [&] {
      EXPECT_TRUE(shell_run(cmd));
      pause_ms(1000);  // the machine catches up with the last keys
    });
  }
  ASSERT_FALSE(dump.empty());
  std::vector<std::string> seen, rows = screen_lines(dump);
  for (size_t row = 1; row < rows.size(); row++)  // below the top row
    if (rows[row].compare(0, 3, "> .") == 0) seen.push_back(rows[row].substr(2));
  EXPECT_EQ(seen, lines) << screen_rows(dump);
}

INSTANTIATE_TEST_SUITE_P(patterns, monitor_typing,
                         ::testing::Combine(::testing::ValuesIn(patterns), ::testing::Bool()),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_loaded" : "");
                         });
