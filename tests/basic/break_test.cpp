// The break key as a person presses it: BASIC runs an endless loop from a
// script, Ctrl+C is held on the real window under Xvfb (xdotool), and the
// script, which BASIC does not read while the program runs, goes on after
// the break. Skips when Xvfb or xdotool is missing.
#include "process.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <vector>

namespace {

bool have(const char *program) {
  return system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

bool sh(const std::string &cmd, std::string *out = nullptr) {
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[256];
  while (size_t n = fread(buf, 1, sizeof buf, p)) text.append(buf, n);
  int status = pclose(p);
  if (out) *out = text;
  return status == 0;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(BasicBreak, CtrlCStopsARunningProgramAndKeepsIt) {
  if (!have("Xvfb") || !have("xdotool")) GTEST_SKIP() << "Xvfb or xdotool missing";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t xvfb = fork();
  ASSERT_GE(xvfb, 0);
  if (xvfb == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "640x480x24", "-nolisten", "tcp",
           (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  pollfd pfd = {fds[0], POLLIN, 0};
  char c;
  while (poll(&pfd, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  ASSERT_FALSE(number.empty()) << "Xvfb did not start";
  setenv("DISPLAY", (":" + number).c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // The X11 libraries leave allocations behind at exit; in a sanitizer build
  // the leak report would end the program before it writes out the
  // transcript. (Read at start-up only, so this reaches the child alone.)
  const char *asan = getenv("ASAN_OPTIONS");
  setenv("ASAN_OPTIONS", ((asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0").c_str(), 1);

  std::string dir = make_temp_dir();
  write_file(dir + "/nassys3.nal", read_file(MONITOR_NAL));
  write_file(dir + "/basic.nal", read_file(BASIC_NAL));
  write_file(dir + "/script.txt",
             "J\n10 I=I+1:GOTO 10\nRUN\nLIST\nPRINT I>0\nPOKE &D000,118:X=USR(&D000)\n");
  run_result result;
  std::atomic<bool> ended{false};
  std::thread program([&] {
    run_options o;
    o.dir = dir;
    o.headless = false;
    o.stop = stop_on_halt;
    o.timeout_ms = 30000;
    result = run_program({ostrel_binary(), "-i", "script.txt"}, o);
    ended = true;
  });
  std::string win;
  bool found = sh("timeout 20 xdotool search --sync --onlyvisible --name '^Nascom II$'", &win);
  win = win.substr(0, win.find('\n'));
  if (found && !win.empty()) {
    sh("xdotool mousemove --window " + win + " 100 100");
    sh("xdotool windowfocus --sync " + win);
    // Held long enough for the event loop (every 33 ms) and a keyboard scan
    // to see it; pressed again should the first press come before the loop
    // ran (the script goes on to a HALT once the program has stopped).
    for (int tries = 0; tries < 5 && !ended; tries++) {
      pause_ms(700);
      sh("xdotool keydown Control_L c");
      pause_ms(300);
      sh("xdotool keyup c Control_L");
    }
  }
  program.join();
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  std::string transcript = read_file(dir + "/serialout.txt");
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  ASSERT_TRUE(found && !win.empty()) << "no window";
  EXPECT_FALSE(result.timed_out) << transcript;

  auto lines = lines_of(transcript);
  auto it = std::find(lines.begin(), lines.end(), "RUN");
  ASSERT_NE(it, lines.end()) << transcript;
  std::vector<std::string> want = {"BREAK IN 10", "OK", "LIST", "10 I=I+1:GOTO 10", "OK", "PRINT I>0", "-1"};
  std::vector<std::string> got(it + 1, std::min(lines.end(), it + 1 + want.size()));
  EXPECT_EQ(got, want) << transcript;
}

}  // namespace
