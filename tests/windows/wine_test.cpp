// The Windows program (ostrel.exe, the cross-build) run for real under Wine
// with a real SDL.dll, in a window on an X server of the test's own: what a
// Windows user sees and does, checked as the window tests check the Linux
// program. tools/test.sh builds SDL.dll, makes a fresh Wine prefix and runs
// these one at a time (they share the prefix and its wineserver) with
//   OSTREL_WINE_PROGRAM  the ostrel.exe to run, SDL.dll beside it
//   WINEPREFIX           the run's own prefix
// Without OSTREL_WINE_PROGRAM every test skips.
#include "../shell/images.h"
#include "process.h"
#include "session.h"
#include "temp_folder.h"
#include "xwindow.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The HALT notice as a Windows program's standard error has it, CR LF at its end.
const std::string halted = "the processor has stopped";

std::string wine_program() {
  const char *p = getenv("OSTREL_WINE_PROGRAM");
  return p ? p : "";
}

class wine : public ::testing::Test {
protected:
  xvfb_server xvfb;
  temp_folder folder;
  const std::string &dir = folder.path;

  void SetUp() override {
    if (wine_program().empty()) GTEST_SKIP() << "OSTREL_WINE_PROGRAM is not set (tools/windows/wine.sh sets it)";
    SKIP_UNLESS_INSTALLED("wine", "Xvfb", "xdotool", "xwd");
    ASSERT_TRUE(xvfb.start()) << "Xvfb did not start";
    put_images(dir, built_monitor(), built_basic());
  }

  // ostrel.exe under Wine in the test's folder; in a window unless headless (SDL's dummy driver).
  running_program start(const std::vector<std::string> &args, bool headless = false) {
    std::string wine;
    EXPECT_TRUE(shell_run("command -v wine", &wine));
    std::vector<std::string> argv = {wine.substr(0, wine.find('\n')), wine_program()};
    argv.insert(argv.end(), args.begin(), args.end());
    run_options o;
    o.dir = dir;
    o.headless = headless;
    o.env = {"WINEDEBUG=-all"};
    if (!headless) o.env.push_back("SDL_VIDEODRIVER=windib");
    return start_program(argv, o);
  }

  run_result run(const std::vector<std::string> &args, bool headless = true) {
    running_program p = start(args, headless);
    return finish(p);
  }

  // Waits for the program to end by itself (60 s at most).
  run_result finish(running_program &p) {
    bool ended = wait_for_exit(p, 60000);
    if (!ended) shell_run("wine taskkill /F /IM ostrel.exe >/dev/null 2>&1");
    run_result r = stop_program(p, 0, 10000);
    EXPECT_TRUE(ended) << "ostrel.exe did not end; stderr: " << r.err;
    return r;
  }

  void press(const std::vector<std::string> &keys) { EXPECT_TRUE(shell_run(keystrokes(keys))); }

  // End, and the screen dump it writes.
  std::string screen_dump(const std::string &in = "") {
    std::string path = (in.empty() ? dir : in) + "/screendump";
    unlink(path.c_str());
    press({"End"});
    std::string dump;
    EXPECT_TRUE(comes_true([&] { return (dump = read_file(path)).size() == 1024; })) << "no screendump";
    return dump;
  }
};

// The window a Windows user sees: the prompt pixel for pixel as the Linux
// program draws it, typed keys reach the monitor (T 0 10 tabulates memory),
// BASIC runs, and Escape ends it with status 0.
TEST_F(wine, window_keys_and_basic) {
  // The Linux program's window first, on the same X server.
  temp_folder linux_folder;
  put_images(linux_folder.path, built_monitor(), built_basic());
  run_options lo;
  lo.dir = linux_folder.path;
  lo.headless = false;
  running_program native = start_program({ostrel_binary()}, lo);
  std::string native_win = focus_window("Nascom II");
  ASSERT_FALSE(native_win.empty()) << "no window of the Linux program";
  std::string native_dump = screen_dump(linux_folder.path);
  std::string want = window_pixels(native_win, linux_folder.path);
  press({"Escape"});
  EXPECT_EQ(stop_program(native, 0, 10000).exit_status, 0);
  ASSERT_FALSE(want.empty());

  running_program p = start({});
  std::string win = focus_window("Nascom II");
  ASSERT_FALSE(win.empty()) << "no window; stderr: " << stderr_so_far(p);
  EXPECT_TRUE(comes_true([&] { return window_pixels(win, dir) == want; }))
      << "the window never showed the Linux program's prompt";
  EXPECT_EQ(screen_dump(), native_dump);

  press({"t", "space", "0", "space", "1", "0", "Return"});
  std::string dump = screen_dump();
  EXPECT_NE(dump.find("T 0 10"), std::string::npos) << screen_rows(dump);
  EXPECT_NE(dump.find("0000 "), std::string::npos) << screen_rows(dump);

  press({"j", "Return"});
  press({"p", "r", "i", "n", "t", "space", "5", "0", "minus", "8", "Return"});
  dump = screen_dump();
  EXPECT_NE(dump.find(" 42 "), std::string::npos) << screen_rows(dump);

  press({"Escape"});
  run_result r = finish(p);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

// A script with CR LF line ends (as Windows editors write them) and a 0x1A
// byte, which text mode would take for the end of the file: every line
// runs, the tape written with W is in "serialout.txt", and the screen dump
// holds video memory's 1024 bytes as they are, a 0x0A among them.
TEST_F(wine, crlf_script_tape_and_binary_screen_dump) {
  write_file(dir + "/script.txt",
             "\x1A\r\nM 1000\r\n41 42 43\r\n.\r\nM 0BFF\r\n0A\r\n.\r\nW 1000 1008\r\n");
  running_program p = start({"-i", "script.txt"});
  std::string win = focus_window("Nascom II");
  ASSERT_FALSE(win.empty()) << "no window; stderr: " << stderr_so_far(p);
  EXPECT_TRUE(comes_true([&] { return read_file(dir + "/serialout.txt").find("\n.\n") != std::string::npos; }))
      << "serialout.txt: " << read_file(dir + "/serialout.txt");
  EXPECT_NE(read_file(dir + "/serialout.txt").find("1000 41 42 43 "), std::string::npos);
  std::string dump = screen_dump();
  ASSERT_EQ(dump.size(), 1024u);
  EXPECT_EQ(dump[0x3FF], '\x0A');
  press({"Escape"});
  EXPECT_EQ(finish(p).exit_status, 0);
}

// The window closed the Windows way (WM_CLOSE, what the title bar's close
// button sends) ends it with status 0; a second emulator in the same folder
// is turned away with status 3 while the first runs.
TEST_F(wine, close_and_second_instance) {
  running_program p = start({});
  ASSERT_FALSE(focus_window("Nascom II").empty()) << "no window; stderr: " << stderr_so_far(p);
  run_result second = run({});
  EXPECT_EQ(second.exit_status, 3) << second.err;
  EXPECT_NE(second.err.find("in use by another Ostrel"), std::string::npos) << second.err;
  EXPECT_TRUE(shell_run("wine taskkill /IM ostrel.exe >/dev/null 2>&1"));
  run_result r = finish(p);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

// A failed start: the box a person closes, status 1, the last transcript
// kept; the message also on standard error, and headless no box at all
// (nobody could close it). A bad option is one too.
TEST_F(wine, failed_starts) {
  write_file(dir + "/serialout.txt", previous);
  running_program p = start({"-m", "missing.nal"});
  std::string box = focus_window("Ostrel");
  ASSERT_FALSE(box.empty()) << "no message box; stderr: " << stderr_so_far(p);
  press({"Return"});
  run_result r = finish(p);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Error opening missing.nal"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);

  r = run({"-m", "missing.nal"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Error opening missing.nal"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);

  r = run({"-x"});
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);
}

// The user's temporary folder unusable (here: a file where the folder
// should be): -i of an ordinary file needs no copy, and -i serialout.txt
// makes its copy in the folder itself. Both start and read their tape.
class wine_temp : public wine, public ::testing::WithParamInterface<const char *> {
protected:
  std::string temp, aside;

  void SetUp() override {
    wine::SetUp();
    if (IsSkipped()) return;
    const char *prefix = getenv("WINEPREFIX");
    ASSERT_NE(prefix, nullptr) << "WINEPREFIX is not set";
    std::string user = getenv("USER") ? getenv("USER") : "root";
    std::string candidates[] = {std::string(prefix) + "/drive_c/users/" + user + "/AppData/Local/Temp",
                                std::string(prefix) + "/drive_c/users/" + user + "/Temp"};
    for (const std::string &c : candidates) {
      struct stat st;
      if (stat(c.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        temp = c;
        break;
      }
    }
    ASSERT_FALSE(temp.empty()) << "no temporary folder in the Wine prefix";
    aside = temp + ".aside";
    ASSERT_EQ(rename(temp.c_str(), aside.c_str()), 0);
    write_file(temp, "not a folder");
  }

  void TearDown() override {
    if (!aside.empty()) {
      unlink(temp.c_str());
      rename(aside.c_str(), temp.c_str());
    }
  }
};

TEST_P(wine_temp, unusable_temp_folder_still_starts) {
  put_images(dir, echoes_tape);
  write_file(dir + "/serialout.txt", previous);
  write_file(dir + "/tape.txt", previous);
  running_program p = start({"-i", GetParam()}, true);
  EXPECT_TRUE(comes_true([&] { return stderr_so_far(p).find(halted) != std::string::npos || wait_for_exit(p, 0); }));
  // Headless there is no window to close: the run is ended from outside.
  shell_run("wine taskkill /F /IM ostrel.exe >/dev/null 2>&1");
  run_result r = finish(p);
  EXPECT_NE(r.err.find(halted), std::string::npos) << "status " << r.exit_status << ": " << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);
}

INSTANTIATE_TEST_SUITE_P(wine, wine_temp, ::testing::Values("tape.txt", "serialout.txt"),
                         [](const auto &info) {
                           std::string name = info.param;
                           name[name.find('.')] = '_';
                           return name;
                         });

}  // namespace
