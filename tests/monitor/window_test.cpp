// Typing at the monitor in a real window: the emulator runs on its own X
// server (Xvfb), xdotool presses the keys, and the End key's "screendump"
// shows what the monitor made of them.
#include "machine_probe.h"
#include "process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

static bool on_path(const std::string &tool) {
  return system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Starts argv in dir with extra environment entries; output to /dev/null.
static pid_t spawn(const std::vector<std::string> &argv, const std::string &dir,
                   const std::vector<std::string> &env, int keep_fd = -1) {
  std::vector<std::string> env_strings;
  for (char **e = environ; *e; e++) {
    std::string entry = *e;
    bool replaced = false;
    for (const auto &n : env) replaced |= entry.compare(0, n.find('=') + 1, n, 0, n.find('=') + 1) == 0;
    if (!replaced) env_strings.push_back(entry);
  }
  for (const auto &e : env) env_strings.push_back(e);
  std::vector<char *> envp, args;
  for (auto &e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto &a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    for (int fd = 3; fd < 256; fd++)
      if (fd != keep_fd) close(fd);
    if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  return pid;
}

static void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 500; i++) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// An X server of our own on a display number it picks itself.
struct xserver {
  pid_t pid = -1;
  std::string display;
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                "", {}, fds[1]);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return false;
    display = ":" + number;
    return true;
  }
  ~xserver() { stop(pid); }
};

// Runs an xdotool command line on the display; true if it succeeded.
static bool xdotool(const std::string &display, const std::string &args, std::string *out = nullptr) {
  std::string cmd = "DISPLAY=" + display + " timeout 20 xdotool " + args;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return false;
  std::string text;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) text += buf;
  int status = pclose(p);
  if (out) *out = text;
  return status == 0;
}

// Each key held long enough for the emulator's event loop and the
// monitor's scan to see it, then released.
static std::string keystrokes(const std::vector<std::string> &keys) {
  std::string s;
  for (const auto &k : keys) s += " keydown " + k + " sleep 0.1 keyup " + k + " sleep 0.1";
  return s;
}

TEST(monitor_window, typed_tabulate_shows_on_the_screen) {
  if (!on_path("Xvfb") || !on_path("xdotool"))
    GTEST_SKIP() << "Xvfb or xdotool is not installed (tools/setup.sh test installs them)";
  SKIP_UNLESS_MACHINE_RUNS();
  xserver x;
  ASSERT_TRUE(x.start()) << "Xvfb did not start";

  std::string dir = make_temp_dir();
  std::string image = read_file(OSTREL_MONITOR_IMAGE);
  write_file(dir + "/nassys3.nal", image);
  write_file(dir + "/basic.nal", "");
  pid_t emu = spawn({ostrel_binary()}, dir, {"DISPLAY=" + x.display, "SDL_VIDEODRIVER=x11"});

  std::string window;
  ASSERT_TRUE(xdotool(x.display, "search --sync --name 'Nascom II'", &window)) << "no emulator window";
  window = window.substr(0, window.find('\n'));
  xdotool(x.display, "mousemove 100 100 windowfocus " + window);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));

  // Letters without Shift are capitals on the Nascom.
  ASSERT_TRUE(xdotool(x.display, keystrokes({"t", "space", "0", "space", "7", "Return"})));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_TRUE(xdotool(x.display, keystrokes({"End"})));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  stop(emu);

  std::string dump = read_file(dir + "/screendump");
  ASSERT_EQ(dump.size(), 1024u) << "no screendump written";
  // The first record of the image: the bytes at 0000-0007.
  size_t first = image.find("\n0000 ") + 1;
  std::string tabulated = image.substr(first, 28);
  bool found = false;
  for (int line = 0; line < 15 && !found; line++) {
    std::string typed = dump.substr(line * 64 + 10, 48);
    std::string next = dump.substr((line + 1) * 64 + 10, 48);
    if (typed.rfind("> T 0 7 ", 0) == 0) {
      found = true;
      EXPECT_EQ(next.substr(0, 28), tabulated) << "the line below the command";
      EXPECT_EQ(next.find_first_not_of(' ', 28), std::string::npos) << next;
    }
  }
  std::string rows;
  for (int line = 15; line < 31; line++) rows += dump.substr((line % 16) * 64 + 10, 48) + "\n";
  EXPECT_TRUE(found) << "the typed line is not on the screen:\n" << rows;
  EXPECT_EQ(dump.substr(15 * 64 + 10, 18), "Ostrel monitor 1.0") << rows;
  EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
}
