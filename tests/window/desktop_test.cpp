// Ending the program from the desktop (Xvfb): the message dialog a person
// closes, and the window closed or a signal sent while the program waits on
// a dialog or on an image that never ends.
//
// PATH holds xmessage alone, so the dialog is the fallback that every X
// desktop has, whatever else is installed on the machine running the tests.
#include "process.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>

namespace {

constexpr int exit_bound_ms = 2500;  // as for the headless runs: about hangs, not speed

// The window manager's close request (the title bar's close button), which
// there is no window manager here to send.
bool ask_window_to_close(const std::string &win) {
  Display *d = XOpenDisplay(nullptr);
  if (!d) return false;
  XEvent e = {};
  e.xclient.type = ClientMessage;
  e.xclient.window = std::stoul(win);
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  bool sent = XSendEvent(d, e.xclient.window, False, NoEventMask, &e) != 0;
  XCloseDisplay(d);
  return sent;
}

class desktop : public ::testing::Test {
protected:
  xvfb_server xvfb;
  temp_folder folder;
  const std::string &dir = folder.path;
  run_options o;

  void SetUp() override {
    std::string missing = missing_program({"Xvfb", "xdotool", "xmessage"});
    if (!missing.empty())
      GTEST_SKIP() << missing << " is not installed (tools/setup.sh test installs xvfb, xdotool, x11-utils)";
    ASSERT_TRUE(xvfb.start()) << "Xvfb did not start";
    if (const char *asan = getenv("ASAN_OPTIONS")) setenv("ASAN_OPTIONS", (std::string(asan) + ":detect_leaks=0").c_str(), 1);
    // A PATH without zenity: xmessage, and the tools xmessage itself needs none of.
    std::string path;
    ASSERT_TRUE(shell_run("command -v xmessage", &path));
    path = path.substr(0, path.find('\n'));
    ASSERT_EQ(mkdir((dir + "/bin").c_str(), 0755), 0);
    ASSERT_EQ(symlink(path.c_str(), (dir + "/bin/xmessage").c_str()), 0);
    o.dir = dir;
    o.headless = false;
    o.env = {"PATH=" + dir + "/bin"};
  }

  // The id of the window titled `title` once it shows, or "".
  std::string window_titled(const std::string &title) { return focus_window(title); }

  bool dialog_open() { return shell_run("xdotool search --onlyvisible --name '^Ostrel$' >/dev/null"); }
};

// A message the program cannot go on after: the dialog shows it until a
// person closes it, with a key or a click, and only then does the program end.
struct close_case {
  const char *name;
  const char *xdotool;  // what the person does; %W the dialog's window, %Y its OK button's height
};

class fallback_dialog : public desktop, public ::testing::WithParamInterface<close_case> {};

TEST_P(fallback_dialog, shows_the_message_until_closed) {
  running_program p = start_program({ostrel_binary()}, o);  // no images: "Error opening nassys3.nal"
  std::string win = window_titled("Ostrel");
  EXPECT_FALSE(win.empty()) << "no dialog titled Ostrel; stderr: " << stderr_so_far(p);
  pause_ms(300);
  EXPECT_FALSE(wait_for_exit(p, 0)) << "the program did not wait for the dialog";
  if (!win.empty()) {
    // The OK button sits at the dialog's bottom left.
    std::string geometry;
    shell_run("xdotool getwindowgeometry " + win, &geometry);
    size_t by = geometry.find('x', geometry.find("Geometry: "));
    int height = by == std::string::npos ? 54 : atoi(geometry.c_str() + by + 1);
    std::string action = GetParam().xdotool;
    if (size_t at = action.find("%W"); at != std::string::npos) action.replace(at, 2, win);
    if (size_t at = action.find("%Y"); at != std::string::npos) action.replace(at, 2, std::to_string(height - 14));
    EXPECT_TRUE(shell_run("xdotool " + action));
  }
  EXPECT_TRUE(wait_for_exit(p, exit_bound_ms)) << "the dialog did not close";
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "Error opening nassys3.nal\n");
  EXPECT_FALSE(dialog_open());
}

INSTANTIATE_TEST_SUITE_P(desktop, fallback_dialog, ::testing::Values(
    close_case{"return_key", "key --clearmodifiers Return"},
    close_case{"click_on_ok", "mousemove --window %W 20 %Y click 1"}),
    [](const auto &info) { return std::string(info.param.name); });

// A phase that would otherwise wait for ever, ended from the desktop or by
// a signal: at once, with status 0, and no dialog left behind.
struct ending_case {
  const char *name;
  std::vector<std::string> args;
  const char *waits_in;  // the window that shows the phase is reached
  bool close_window;     // the emulator's window closed, else SIGTERM
};

class ending : public desktop, public ::testing::WithParamInterface<ending_case> {};

TEST_P(ending, is_at_once_and_clean) {
  const ending_case &c = GetParam();
  write_file(dir + "/nassys3.nal", "0000 18 FE 00 00 00 00 00 00\n");
  write_file(dir + "/basic.nal", "");
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  running_program p = start_program(argv, o);
  EXPECT_FALSE(window_titled(c.waits_in).empty()) << "no window " << c.waits_in << "; " << stderr_so_far(p);
  pause_ms(300);
  EXPECT_FALSE(wait_for_exit(p, 0)) << "ended by itself";
  if (c.close_window) {
    std::string win;
    EXPECT_TRUE(shell_run("xdotool search --name '^Nascom II$'", &win));
    EXPECT_TRUE(ask_window_to_close(win.substr(0, win.find('\n'))));
  } else {
    kill(p.pid, SIGTERM);
  }
  EXPECT_TRUE(wait_for_exit(p, exit_bound_ms)) << "still running " << exit_bound_ms << " ms later";
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  pause_ms(100);
  EXPECT_FALSE(dialog_open()) << "a dialog was left behind";
}

INSTANTIATE_TEST_SUITE_P(desktop, ending, ::testing::Values(
    ending_case{"loading_an_endless_device_window_closed", {"/dev/zero"}, "Nascom II", true},
    ending_case{"dialog_open_signal", {"-v"}, "Ostrel", false},
    ending_case{"dialog_open_window_closed", {"-v"}, "Ostrel", true},
    ending_case{"running_window_closed", {}, "Nascom II", true}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
