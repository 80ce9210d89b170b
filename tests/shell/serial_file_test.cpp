// "serialout.txt" as a user relies on it: what the machine sent is on disk
// while it runs and after it is killed, a failed write is said once and
// the machine runs on, one emulator per folder, and the last session's
// transcript survives a start that fails and can be read back with -i.
#include "images.h"
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A tape written with the monitor's W, or a program saved with BASIC's
// CSAVE, can be collected while the emulator still runs: nothing is sent
// after it that would push it out of a buffer.
struct save_case {
  const char *name;
  const char *script;
  std::vector<std::string> wanted;  // in the file, in this order
};

class saved_output : public ::testing::TestWithParam<save_case> {};

TEST_P(saved_output, is_on_disk_while_the_emulator_runs) {
  const save_case &c = GetParam();
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, built_monitor(), built_basic());
  write_file(dir + "/script.txt", c.script);
  run_options o;
  o.dir = dir;
  running_program p = start_program({ostrel_binary(), "-i", "script.txt"}, o);
  EXPECT_TRUE(file_comes_to_hold(dir + "/serialout.txt", c.wanted.back())) << read_file(dir + "/serialout.txt");
  std::string seen = read_file(dir + "/serialout.txt");
  size_t at = 0;
  for (const std::string &w : c.wanted) {
    at = seen.find(w, at);
    EXPECT_NE(at, std::string::npos) << "no \"" << w << "\" in order in:\n" << seen;
    if (at == std::string::npos) break;
  }
  EXPECT_FALSE(wait_for_exit(p, 0)) << "the emulator should still be running";
  run_result r = stop_program(p, SIGTERM, 5000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

INSTANTIATE_TEST_SUITE_P(shell, saved_output, ::testing::Values(
    save_case{"monitor_w", "M 1000\n41 42 43\n.\nW 1000 1008\n", {"W 1000 1008\n", "\n1000 41 42 43 ", "\n.\n"}},
    // The script's last line, without its newline, runs all the same.
    save_case{"last_line_without_newline", "M 1000\n41 42 43\n.\nW 1000 1008",
              {"W 1000 1008\n", "\n1000 41 42 43 ", "\n.\n"}},
    save_case{"basic_csave", "J\n10 PRINT \"SAVED\"\nCSAVE\n",
              {"CSAVE\n", "%OSTREL-BASIC\n10 PRINT \"SAVED\"\n%END\n"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Killed outright, the program loses nothing sent half a second before.
TEST(serial_file, killed_keeps_what_was_sent_before) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  run_options o;
  o.dir = dir;
  running_program p = start_program({ostrel_binary(), "-v"}, o);
  // Loading ends just before the processor starts, which sends at once.
  comes_true([&] { return count_of(stderr_so_far(p), "Successfully loaded") >= 2; });
  pause_ms(700);
  run_result r = stop_program(p, SIGKILL, 5000);
  EXPECT_EQ(r.term_signal, SIGKILL);
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "Hi\n");
}

// A write that fails is reported once, on standard error (and in a box on a
// desktop), and the machine runs on: the flood of output ends in a HALT,
// which it reaches. Where a small tmpfs can be mounted it fills up for real.
struct full_disk_case {
  const char *name;
  bool tmpfs;  // else "serialout.txt" is a link to /dev/full
};

class write_failure : public ::testing::TestWithParam<full_disk_case> {};

TEST_P(write_failure, is_reported_once_and_the_machine_runs_on) {
  temp_folder folder;
  const std::string &dir = folder.path;
  std::string run_dir = dir;
  if (GetParam().tmpfs) {
    run_dir = dir + "/disk";
    ASSERT_EQ(mkdir(run_dir.c_str(), 0755), 0);
    if (system(("mount -t tmpfs -o size=64k ostrel-test '" + run_dir + "' 2>/dev/null").c_str()) != 0) {
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root); the /dev/full case stands in";
    }
  } else {
    ASSERT_EQ(symlink("/dev/full", (dir + "/serialout.txt").c_str()), 0);
  }
  put_images(run_dir, floods_serial);
  run_options o;
  o.dir = run_dir;
  o.stop = stop_on_halt;
  o.timeout_ms = 20000;
  run_result r = run_program({ostrel_binary()}, o);
  if (GetParam().tmpfs) {
    struct stat st;
    EXPECT_EQ(stat((run_dir + "/serialout.txt").c_str(), &st), 0);
    EXPECT_GT(st.st_size, 0);  // what fitted is there
    EXPECT_EQ(system(("umount '" + run_dir + "'").c_str()), 0);
  }
  EXPECT_FALSE(r.timed_out) << "the machine did not run on to its HALT: " << r.err;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(count_of(r.err, "Error writing serialout.txt: No space left on device\n"), 1) << r.err;
  EXPECT_EQ(count_of(r.err, "Error writing"), 1) << r.err;
}

INSTANTIATE_TEST_SUITE_P(shell, write_failure, ::testing::Values(
    full_disk_case{"small_tmpfs_fills_up", true},
    full_disk_case{"device_refuses_writes", false}),
    [](const auto &info) { return std::string(info.param.name); });

// A second emulator in the same folder is turned away, and the first one's
// output is untouched by it.
TEST(serial_file, second_instance_in_the_folder_is_refused) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  run_options o;
  o.dir = dir;
  running_program first = start_program({ostrel_binary()}, o);
  EXPECT_TRUE(file_comes_to_hold(dir + "/serialout.txt", "Hi\n"));
  run_result second = run_program({ostrel_binary()}, o);
  EXPECT_EQ(second.exit_status, 3);
  EXPECT_EQ(second.err.rfind("serialout.txt is in use by another Ostrel running in this folder.\n", 0), 0u)
      << second.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "Hi\n");
  EXPECT_FALSE(wait_for_exit(first, 0));
  run_result r = stop_program(first, SIGTERM, 5000);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "Hi\n");
}

// A start that fails, at any of its checks, leaves the last session's
// transcript as it was.
struct failed_start_case {
  const char *name;
  std::vector<std::string> args, env;
  int status;
};

class failed_start : public ::testing::TestWithParam<failed_start_case> {};

TEST_P(failed_start, keeps_the_last_transcript) {
  const failed_start_case &c = GetParam();
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  write_file(dir + "/serialout.txt", previous);
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_options o;
  o.dir = dir;
  if (!c.env.empty()) {
    // A video driver of its own choosing, and no desktop for the message to wait on.
    o.headless = false;
    o.env = c.env;
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }
  run_result r = run_program(argv, o);
  EXPECT_EQ(r.exit_status, c.status) << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);
}

INSTANTIATE_TEST_SUITE_P(shell, failed_start, ::testing::Values(
    failed_start_case{"unknown_option", {"-x"}, {}, 1},
    failed_start_case{"missing_image", {"extra.nal"}, {}, 1},
    failed_start_case{"missing_tape", {"-i", "nothere.txt"}, {}, 1},
    failed_start_case{"no_video", {}, {"SDL_VIDEODRIVER=nosuchdriver"}, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// -i serialout.txt reads the last session's output, not the emptied file:
// a program that copies its tape to the serial port gives the file back.
TEST(serial_file, last_transcript_read_back_as_the_tape) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, echoes_tape);
  write_file(dir + "/serialout.txt", previous);
  run_options o;
  o.dir = dir;
  o.stop = stop_on_halt;
  run_result r = run_program({ostrel_binary(), "-i", "serialout.txt"}, o);
  EXPECT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);
}

}  // namespace
