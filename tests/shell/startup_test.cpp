// The real binary, headless, in a temporary folder: start-up order, options,
// messages on standard error and exit statuses.
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <map>

// A monitor image that only loops (JR $) until the test stops the program.
static const char loop_image[] = "0000 18 FE 00 00 00 00 00 00\n";

// Runs that start the processor are stopped with SIGTERM after this long,
// ample for start-up even on a loaded machine.
static run_options running_for_a_while(const std::string &dir) {
  run_options o;
  o.dir = dir;
  o.stop = stop_after_ms;
  o.timeout_ms = 1000;
  return o;
}

static const std::string usage_text =
    ostrel_binary() + " {flags} {commands}\n"
    "           -i <file>       take serial port input from file (if tape led is on)\n"
    "           -m <file>       use <file> as monitor (default is nassys3.nal)\n"
    "           -v              be verbose\n";

struct startup_case {
  const char *name;
  std::map<std::string, std::string> files;  // created in the folder first
  std::vector<std::string> args;
  int status;
  std::string err;  // all of standard error after getopt's own line, if any
};

class startup : public ::testing::TestWithParam<startup_case> {};

TEST_P(startup, ends_as_expected) {
  const startup_case &c = GetParam();
  temp_folder folder;
  const std::string &dir = folder.path;
  for (auto &[name, text] : c.files) write_file(dir + "/" + name, text);
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_options o = running_for_a_while(dir);
  if (c.status != 0) o.stop = stop_on_exit;
  run_result r = run_program(argv, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, c.status);
  std::string err = r.err;
  // getopt's own diagnostic comes first and is the C library's wording
  if (err.rfind(ostrel_binary() + ": ", 0) == 0 && err.find("This is Ostrel.") != std::string::npos)
    err = err.substr(err.find('\n') + 1);
  EXPECT_EQ(err, c.err);
  EXPECT_TRUE(file_exists(dir + "/serialout.txt"));
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "");
}

static const std::string usage = "This is Ostrel.  Usage: " + usage_text;
static const std::map<std::string, std::string> images = {{"nassys3.nal", loop_image}, {"basic.nal", ""}};
static const std::string banner_first_line = "Ostrel, a Nascom 2 emulator version 2.0\n";

INSTANTIATE_TEST_SUITE_P(shell, startup, ::testing::Values(
    startup_case{"no_images", {}, {}, 1, "Error opening nassys3.nal\n"},
    startup_case{"missing_basic", {{"nassys3.nal", loop_image}}, {}, 1, "Error opening basic.nal\n"},
    startup_case{"missing_extra_image", images, {"extra.nal"}, 1, "Error opening extra.nal\n"},
    startup_case{"unknown_option", images, {"-x"}, 1, usage},
    startup_case{"i_last_word", images, {"-i"}, 1, usage},
    startup_case{"m_last_word", images, {"-v", "-m"}, 1, usage},
    startup_case{"i_file_missing", images, {"-i", "nothere.txt"}, 1, "Error opening nothere.txt\n"},
    startup_case{"monitor_replaced", {{"mon.nal", loop_image}, {"basic.nal", ""}}, {"-m", "mon.nal"}, 0, ""},
    startup_case{"second_m_wins", {{"mon.nal", loop_image}, {"basic.nal", ""}}, {"-mnone.nal", "-m", "mon.nal"}, 0, ""},
    startup_case{"double_dash_ends_options", images, {"--", "-v"}, 1, "Error opening -v\n"},
    startup_case{"quiet_run", images, {}, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// The banner, then every image in order: monitor, basic.nal, the other words
// in command-line order, though -v stands between them.
TEST(shell_verbose, banner_before_loading_in_order) {
  temp_folder folder;
  const std::string &dir = folder.path;
  write_file(dir + "/mon.nal", loop_image);
  write_file(dir + "/basic.nal", "");
  write_file(dir + "/a.nal", "1000 01 02 03 04 05 06 07 08\n");
  write_file(dir + "/b.nal", "");
  run_result r = run_program({ostrel_binary(), "a.nal", "-vm", "mon.nal", "b.nal"}, running_for_a_while(dir));
  EXPECT_EQ(r.exit_status, 0);
  ASSERT_EQ(r.err.rfind(banner_first_line, 0), 0u) << r.err;
  std::string loads = r.err.substr(r.err.find("Loading "));
  EXPECT_EQ(loads,
            "Loading mon.nal\nSuccessfully loaded 8 bytes\n"
            "Loading basic.nal\nSuccessfully loaded 0 bytes\n"
            "Loading a.nal\nSuccessfully loaded 8 bytes\n"
            "Loading b.nal\nSuccessfully loaded 0 bytes\n");
}

TEST(shell_serial, serialout_not_creatable_exits_3_silently) {
  temp_folder folder;
  const std::string &dir = folder.path;
  for (auto &[name, text] : images) write_file(dir + "/" + name, text);
  ASSERT_EQ(mkdir((dir + "/serialout.txt").c_str(), 0755), 0);
  run_options o;
  o.dir = dir;
  run_result r = run_program({ostrel_binary(), "-x"}, o);
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
}

// A few Z80 bytes send "Hi\n" to port 1 and halt; the window stays until the
// signal, which must end the program like closing the window, with the bytes
// still buffered on disk.
class stop_signal : public ::testing::TestWithParam<int> {};

TEST_P(stop_signal, exits_0_with_serial_output_flushed) {
  temp_folder folder;
  const std::string &dir = folder.path;
  write_file(dir + "/hi.nal",
             "; LD A,'H' / OUT (1),A / LD A,'i' / OUT (1),A / LD A,0AH / OUT (1),A\n"
             "; then 65536 passes of a delay loop, so the processor thread is there to be seen, and HALT\n"
             "0000 3E 48 D3 01 3E 69 D3 01\n"
             "0008 3E 0A D3 01 06 00 0E 00\n"
             "0010 0D 20 FD 10 F9 76 00 00\n");
  write_file(dir + "/basic.nal", "");
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    execl(ostrel_binary().c_str(), ostrel_binary().c_str(), "-m", "hi.nal", (char *)nullptr);
    _exit(127);
  }
  // Once the machine's first bytes are on disk, start-up (and so the
  // handlers) is done; they must stay there however the program ends.
  comes_true([&] { return read_file(dir + "/serialout.txt") == "Hi\n"; }, 10000);
  usleep(100 * 1000);
  kill(pid, GetParam());
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "Hi\n");
}

// SIGHUP: the terminal the emulator was started from has been closed.
INSTANTIATE_TEST_SUITE_P(shell, stop_signal, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto &info) {
                           std::string name = "sig" + std::string(sigabbrev_np(info.param));
                           for (char &c : name) c = (char)tolower((unsigned char)c);
                           return name;
                         });

// Video that cannot start: the message, status 1, and "serialout.txt"
// already created and left empty. With no display at all SDL would settle
// for a driver that draws nowhere, and the machine would run unseen for ever.
struct no_video_case {
  const char *name;
  std::vector<std::string> env;  // besides DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER unset
};

class shell_display : public ::testing::TestWithParam<no_video_case> {};

TEST_P(shell_display, video_failure_is_reported_and_exits_1) {
  temp_folder folder;
  const std::string &dir = folder.path;
  for (auto &[name, text] : images) write_file(dir + "/" + name, text);
  // No desktop, so the message cannot wait for anyone.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  run_options o;
  o.dir = dir;
  o.headless = false;
  o.env = GetParam().env;
  run_result r = run_program({ostrel_binary()}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 1);
  // A line of its own: the drivers SDL tried, and a dialog program that
  // found no display either, may have their say around it.
  EXPECT_TRUE(r.err.rfind("Unable to init SDL: ", 0) == 0 || r.err.find("\nUnable to init SDL: ") != std::string::npos)
      << r.err;
  EXPECT_TRUE(file_exists(dir + "/serialout.txt"));
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "");
}

INSTANTIATE_TEST_SUITE_P(shell, shell_display, ::testing::Values(
    no_video_case{"unknown_driver", {"SDL_VIDEODRIVER=nosuchdriver"}},
    no_video_case{"no_display", {}},
    no_video_case{"display_not_there", {"DISPLAY=:9999"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Both threads busy at once: the processor writes the screen and the serial
// port without pause while the main thread redraws. Under ThreadSanitizer
// any report lands on standard error.
TEST(shell_threads, screen_and_serial_writes_while_redrawing) {
  temp_folder folder;
  const std::string &dir = folder.path;
  write_file(dir + "/busy.nal",
             "; LD HL,080AH / LD A,41H / loop: LD (HL),A / OUT (1),A / INC A / OR 40H / INC L / JR loop\n"
             "0000 21 0A 08 3E 41 77 D3 01\n"
             "0008 3C F6 40 2C 18 F7 00 00\n");
  write_file(dir + "/basic.nal", "");
  run_result r = run_program({ostrel_binary(), "-m", "busy.nal"}, running_for_a_while(dir));
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  std::string serial = read_file(dir + "/serialout.txt");
  ASSERT_GT(serial.size(), 1000u);
  EXPECT_EQ(serial.substr(0, 3), "ABC");
}
