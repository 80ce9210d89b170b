// Every phase of a run gives way to SIGTERM, SIGINT and SIGHUP: the real
// binary, headless, stopped where it waits on something that may never
// come (a device or FIFO as an image, a tape that says nothing, a
// "serialout.txt" nobody reads). Each row: start, wait until the phase is
// reached, send the signal, and expect the program gone at once with status
// 0 and the serial output as it should be.
#include "images.h"
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

struct quit_case {
  const char *name;
  // Files and FIFOs in the folder; returns a descriptor the test holds open
  // during the run (a FIFO's other end), or -1.
  std::function<int(const std::string &dir)> prepare;
  std::vector<std::string> args;
  std::string phase_in_stderr, phase_in_serial;  // the phase is reached once this shows
  int signal;
  std::function<void(const std::string &dir, int held)> check;
};

void fifo(const std::string &path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path; }

std::function<int(const std::string &)> files(std::vector<std::pair<std::string, std::string>> list,
                                              std::vector<std::string> fifos = {}) {
  return [=](const std::string &dir) {
    for (auto &[name, text] : list) write_file(dir + "/" + name, text);
    for (auto &name : fifos) fifo(dir + "/" + name);
    return -1;
  };
}

auto serial_is(std::string want) {
  return [=](const std::string &dir, int) { EXPECT_EQ(read_file(dir + "/serialout.txt"), want); };
}

class quit_request : public ::testing::TestWithParam<quit_case> {};

TEST_P(quit_request, ends_the_phase_at_once) {
  const quit_case &c = GetParam();
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, hi_then_loop);
  int held = c.prepare(dir);
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_options o;
  o.dir = dir;
  running_program p = start_program(argv, o);

  bool reached = comes_true(p, [&] {
    return c.phase_in_stderr.empty() ? read_file(dir + "/serialout.txt").find(c.phase_in_serial) != std::string::npos
                                     : stderr_so_far(p).find(c.phase_in_stderr) != std::string::npos;
  });
  EXPECT_TRUE(reached) << "the run never reached the phase; stderr: " << stderr_so_far(p);
  // The program is meant to be stuck here: it must still be running.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(wait_for_exit(p, 0)) << "ended before the signal";

  auto [ended, ms, r] = signal_and_time_exit(p, c.signal);
  EXPECT_TRUE(ended) << "still running " << exit_bound_ms << " ms after the signal";
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  c.check(dir, held);
  if (held >= 0) close(held);
  RecordProperty("exit_ms", ms);
}

INSTANTIATE_TEST_SUITE_P(shell, quit_request, ::testing::Values(
    // Loading: an endless device, and a FIFO no writer has opened. The
    // machine never started, so the last transcript stays.
    quit_case{"endless_device_as_image", files({{"serialout.txt", previous}}), {"-v", "/dev/zero"},
              "Loading /dev/zero", "", SIGTERM, serial_is(previous)},
    quit_case{"random_device_as_image", files({{"serialout.txt", previous}}), {"-v", "/dev/urandom"},
              "Loading /dev/urandom", "", SIGINT, serial_is(previous)},
    quit_case{"fifo_without_writer_as_image", files({{"serialout.txt", previous}}, {"f.nal"}), {"-v", "f.nal"},
              "Loading f.nal", "", SIGHUP, serial_is(previous)},
    // A regular file too large to read in time: a sparse 100 GB image.
    quit_case{"huge_sparse_image",
              [](const std::string &dir) {
                write_file(dir + "/serialout.txt", previous);
                write_file(dir + "/huge.nal", "");
                EXPECT_EQ(truncate((dir + "/huge.nal").c_str(), off_t(100) << 30), 0);
                return -1;
              },
              {"-v", "huge.nal"}, "Loading huge.nal", "", SIGTERM, serial_is(previous)},
    // Running, the processor waiting for a byte of the tape.
    quit_case{"tape_fifo_without_writer", files({{"tape.nal", hi_then_read_tape}}, {"tape"}),
              {"-m", "tape.nal", "-i", "tape"}, "", "Hi\n", SIGTERM, serial_is("Hi\n")},
    quit_case{"tape_pipe_that_says_nothing",
              [](const std::string &dir) {
                write_file(dir + "/tape.nal", hi_then_read_tape);
                fifo(dir + "/tape");
                // A writer that stays and never writes.
                return open((dir + "/tape").c_str(), O_RDWR);
              },
              {"-m", "tape.nal", "-i", "tape"}, "", "Hi\n", SIGINT, serial_is("Hi\n")}),
    [](const auto &info) { return std::string(info.param.name); });

// The exit's last write cannot hang: "serialout.txt" a FIFO whose reader has
// stopped reading, full, when the machine halts. With no window the HALT
// ends the program by itself, at once, and what fitted is there, in order.
TEST(shell_quit, halt_into_a_full_serial_fifo_ends_at_once) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, floods_serial);
  ASSERT_EQ(mkfifo((dir + "/serialout.txt").c_str(), 0644), 0);
  int held = open((dir + "/serialout.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(held, 0);
  run_options o;
  o.dir = dir;
  running_program p = start_program({ostrel_binary()}, o);
  comes_true(p, [&] { return stderr_so_far(p).find(halt_notice) != std::string::npos; });
  bool ended = wait_for_exit(p, exit_bound_ms);
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_TRUE(ended) << "still running " << exit_bound_ms << " ms after the HALT; stderr: " << r.err;
  EXPECT_NE(r.err.find(halt_notice), std::string::npos) << r.err;
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  std::string got(1 << 17, '\0');
  ssize_t n = read(held, got.data(), got.size());
  close(held);
  ASSERT_GT(n, 4);
  EXPECT_EQ(got.substr(0, 4), std::string("\x00\xFF\xFE\xFD", 4));
}

// Serial input from a pipe made by the shell, `-i <(producer)`, still works
// (each line reaches the machine once it has been seen to be text), and a
// producer that goes quiet does not keep the program from ending.
TEST(shell_quit, serial_input_from_process_substitution) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir,
             // LD A,10H / OUT (0),A / loop: IN A,(2) / RLA / JR NC,loop / IN A,(1) / OUT (1),A / JR loop
             "0000 3E 10 D3 00 DB 02 17 30\n0008 FB DB 01 D3 01 18 F5 00\n");
  run_options o;
  o.dir = dir;
  running_program p = start_program(
      {"/bin/bash", "-c", "exec \"$0\" -i <(printf 'from the pipe\\n'; sleep 5)", ostrel_binary()}, o);
  std::string serial;
  comes_true([&] { return (serial = read_file(dir + "/serialout.txt")).find("from the pipe\n") != std::string::npos; });
  EXPECT_EQ(serial, "from the pipe\n");
  kill(p.pid, SIGTERM);
  EXPECT_TRUE(wait_for_exit(p, exit_bound_ms));
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

}  // namespace
