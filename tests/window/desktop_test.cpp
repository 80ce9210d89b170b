// Ending the program from the desktop (Xvfb): the message dialog a person
// closes, and the window closed or a signal sent while the program waits on
// a dialog or on an image that never ends.
//
// PATH holds xmessage alone, so the dialog is the fallback that every X
// desktop has, whatever else is installed on the machine running the tests.
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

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
    SKIP_UNLESS_INSTALLED("Xvfb", "xdotool", "xmessage");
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
  put_images(dir, "0000 18 FE 00 00 00 00 00 00\n");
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

// "screendump", written with End, as a person finds it in the folder: a
// link there to a file elsewhere is replaced by the dump, and the file it
// pointed to stays as it was; a FIFO there gets the dump when something
// reads it, and when nothing does the End is reported and the window goes
// on (it never waits for a reader).
TEST_F(desktop, screendump_never_follows_a_link_nor_waits_on_a_fifo) {
  put_images(dir, "0000 18 FE 00 00 00 00 00 00\n");
  temp_folder elsewhere;
  const std::string victim = elsewhere.path + "/victim", victim_text = "the victim's own content\n";
  write_file(victim, victim_text);
  ASSERT_EQ(symlink(victim.c_str(), (dir + "/screendump").c_str()), 0);
  running_program p = start_program({ostrel_binary()}, o);
  ASSERT_FALSE(window_titled("Nascom II").empty()) << stderr_so_far(p);
  auto end_key = [] { EXPECT_TRUE(shell_run(keystrokes({"End"}))); };
  auto dump_is_a_file = [&] {
    struct stat st;
    return lstat((dir + "/screendump").c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 1024;
  };
  end_key();
  comes_true(dump_is_a_file);
  EXPECT_TRUE(dump_is_a_file()) << "the link was not replaced by the dump";
  EXPECT_EQ(read_file(victim), victim_text);

  // A FIFO with a reader takes the dump.
  unlink((dir + "/screendump").c_str());
  ASSERT_EQ(mkfifo((dir + "/screendump").c_str(), 0644), 0);
  int reader = open((dir + "/screendump").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  end_key();
  std::string got;
  char buf[2048];
  comes_true([&] {
    ssize_t n = read(reader, buf, sizeof buf);
    if (n > 0) got.append(buf, size_t(n));
    return got.size() >= 1024;
  }, 20000);
  // The screen dumped whole, each time (End dumps on its press and its release).
  pause_ms(200);
  for (ssize_t n; (n = read(reader, buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  EXPECT_TRUE(got.size() >= 1024 && got.size() % 1024 == 0) << got.size() << " bytes";
  close(reader);

  // Without one: said on standard error, and the window still answers.
  end_key();
  comes_true([&] { return stderr_so_far(p).find("Error writing screendump") != std::string::npos; });
  EXPECT_NE(stderr_so_far(p).find("Error writing screendump"), std::string::npos) << stderr_so_far(p);
  EXPECT_TRUE(shell_run(keystrokes({"Escape"})));
  EXPECT_TRUE(wait_for_exit(p, exit_bound_ms)) << "the window no longer answers";
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

// The write-failure box ("serialout.txt" a link to /dev/full) is up while
// the machine runs on, changing the screen: the window shows the changes
// meanwhile, and a signal ends the program at once, box and all.
TEST_F(desktop, failure_box_up_window_redrawn_and_quit_at_once) {
  // LD A,'x' / OUT (1),A / LD A,10H / OUT (0),A / XOR A / OUT (0),A (the LED
  // goes off: the byte is written, and fails) / LD HL,080AH / loop: INC (HL) / JR loop
  put_images(dir, "0000 3E 78 D3 01 3E 10 D3 00\n0008 AF D3 00 21 0A 08 34 18\n0010 FD 00 00 00 00 00 00 00\n");
  ASSERT_EQ(symlink("/dev/full", (dir + "/serialout.txt").c_str()), 0);
  running_program p = start_program({ostrel_binary()}, o);
  std::string nascom;
  ASSERT_TRUE(shell_run("timeout 20 xdotool search --sync --name '^Nascom II$'", &nascom)) << stderr_so_far(p);
  nascom = nascom.substr(0, nascom.find('\n'));
  ASSERT_FALSE(window_titled("Ostrel").empty()) << "no failure box; stderr: " << stderr_so_far(p);
  EXPECT_NE(stderr_so_far(p).find("Error writing serialout.txt"), std::string::npos) << stderr_so_far(p);
  std::string first = window_pixels(nascom, dir), later = first;
  for (int waited = 0; waited < 10000 && later == first; waited += 50) {
    pause_ms(50);
    later = window_pixels(nascom, dir);
  }
  EXPECT_FALSE(first.empty());
  EXPECT_NE(later, first) << "the window was not redrawn while the box was up";
  EXPECT_TRUE(dialog_open());
  auto [ended, ms, r] = signal_and_time_exit(p, SIGTERM);
  EXPECT_TRUE(ended) << "still running " << exit_bound_ms << " ms later";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  RecordProperty("exit_ms", ms);
  pause_ms(100);
  EXPECT_FALSE(dialog_open()) << "a dialog was left behind";
}

}  // namespace
