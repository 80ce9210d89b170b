// Tests of the real window: an X server of the test's own (Xvfb, on a
// display number it picks itself), xdotool to press keys, and the emulator's
// window found and given the focus (there is no window manager).
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

// The name of the first of these programs that is not on the PATH, or "".
inline std::string missing_program(const std::vector<std::string> &programs) {
  for (const auto &p : programs)
    if (system(("command -v " + p + " >/dev/null 2>&1").c_str()) != 0) return p;
  return "";
}

// Skips the test when one of these programs is not on the PATH. A macro, as
// GTEST_SKIP returns from the test body or SetUp it is written in.
#define SKIP_UNLESS_INSTALLED(...)                                                                  \
  do {                                                                                              \
    std::string missing_ = missing_program({__VA_ARGS__});                                          \
    if (!missing_.empty()) GTEST_SKIP() << missing_ << " is not installed (tools/setup.sh test installs it)"; \
  } while (0)

// Runs a shell command; its standard output into *out; true if it succeeded.
inline bool shell_run(const std::string &cmd, std::string *out = nullptr) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  int status = pclose(p);
  if (out) *out = text;
  return status == 0;
}

// Xvfb without key auto-repeat, so a held key is one press and one release.
// Once started, DISPLAY and SDL_VIDEODRIVER=x11 are set in this process's
// environment, which the programs it starts inherit.
struct xvfb_server {
  pid_t pid = -1;

  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      close(fds[0]);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-r",
             (char *)nullptr);
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd pfd = {fds[0], POLLIN, 0};
    char c;
    while (poll(&pfd, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    setenv("DISPLAY", (":" + number).c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  ~xvfb_server() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

// The id of the visible window with this exact title, pointer on it and
// focus given; "" if none shows within 20 s.
inline std::string focus_window(const std::string &title) {
  std::string win;
  if (!shell_run("timeout 20 xdotool search --sync --onlyvisible --name '^" + title + "$'", &win)) return "";
  win = win.substr(0, win.find('\n'));
  if (win.empty()) return "";
  shell_run("xdotool mousemove --window " + win + " 100 100");
  shell_run("xdotool windowfocus --sync " + win);
  return win;
}

// A big-endian word of an xwd file's header, at byte `at`.
inline uint32_t be32(const std::string &s, size_t at) {
  return (uint32_t)(uint8_t)s[at] << 24 | (uint32_t)(uint8_t)s[at + 1] << 16 | (uint32_t)(uint8_t)s[at + 2] << 8 |
         (uint8_t)s[at + 3];
}

// A window's pixels as xwd gives them, without the header (which holds the
// window's place and name), or "" when there is no such window. The capture
// goes to "window.xwd" in `dir`.
inline std::string window_pixels(const std::string &win, const std::string &dir) {
  std::string shot = dir + "/window.xwd";
  unlink(shot.c_str());
  if (!shell_run("xwd -silent -id " + win + " -out " + shot)) return "";
  std::string f = read_file(shot);
  if (f.size() < 100) return "";
  size_t data = be32(f, 0) + 12 * (size_t)be32(f, 76);
  if (data >= f.size()) return "";
  std::string pixels = f.substr(data);
  // 32 bits a pixel hold 24 of colour (the masks); the rest is padding,
  // which X servers and clients fill as they like.
  uint32_t masks = be32(f, 56) | be32(f, 60) | be32(f, 64);
  if (be32(f, 44) == 32 && be32(f, 28) == 0 && masks == 0xFFFFFF)
    for (size_t at = 3; at < pixels.size(); at += 4) pixels[at] = 0;
  return pixels;
}

// Starts the emulator in `dir` with these arguments in a window on an X
// server of its own, gives it the focus, runs `typing` (xdotool commands),
// then presses End for a screen dump and Escape to quit. Returns the dump,
// or "" (with a test failure) when there is none.
inline std::string screen_after_typing(const std::string &dir, const std::vector<std::string> &args,
                                       const std::function<void()> &typing) {
  xvfb_server x;
  if (!x.start()) {
    ADD_FAILURE() << "Xvfb did not start";
    return "";
  }
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::thread program([&] {
    run_options o;
    o.dir = dir;
    o.headless = false;
    o.timeout_ms = 60000;
    run_program(argv, o);
  });
  std::string win = focus_window("Nascom II");
  EXPECT_FALSE(win.empty()) << "no emulator window";
  if (!win.empty()) {
    pause_ms(300);
    typing();
    EXPECT_TRUE(shell_run("xdotool keydown End sleep 0.1 keyup End"));
    pause_ms(300);
  }
  shell_run("xdotool key Escape");
  program.join();
  std::string dump = read_file(dir + "/screendump");
  EXPECT_EQ(dump.size(), 1024u) << "no screendump written";
  return dump.size() == 1024 ? dump : "";
}
