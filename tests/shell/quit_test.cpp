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

// The program's waits look at the quit request every 50 ms; this leaves
// room for a loaded machine and the sanitizer builds. It catches hangs.
constexpr int exit_bound_ms = 2500;

const std::string previous = "the last session's transcript\n";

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
  write_file(dir + "/nassys3.nal", hi_then_loop);
  write_file(dir + "/basic.nal", "");
  int held = c.prepare(dir);
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_options o;
  o.dir = dir;
  running_program p = start_program(argv, o);

  bool reached = false;
  for (int waited = 0; waited < 20000 && !reached && !wait_for_exit(p, 0); waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    reached = c.phase_in_stderr.empty()
                  ? read_file(dir + "/serialout.txt").find(c.phase_in_serial) != std::string::npos
                  : stderr_so_far(p).find(c.phase_in_stderr) != std::string::npos;
  }
  EXPECT_TRUE(reached) << "the run never reached the phase; stderr: " << stderr_so_far(p);
  // The program is meant to be stuck here: it must still be running.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(wait_for_exit(p, 0)) << "ended before the signal";

  auto t0 = std::chrono::steady_clock::now();
  kill(p.pid, c.signal);
  bool ended = wait_for_exit(p, exit_bound_ms);
  int ms = int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  run_result r = stop_program(p, SIGKILL, 1000);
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
              {"-m", "tape.nal", "-i", "tape"}, "", "Hi\n", SIGINT, serial_is("Hi\n")},
    // The exit's last write: "serialout.txt" a FIFO whose reader has stopped
    // reading, full. What fitted is there, in order.
    quit_case{"serialout_fifo_nobody_reads",
              [](const std::string &dir) {
                write_file(dir + "/flood.nal", floods_serial);
                fifo(dir + "/serialout.txt");
                return open((dir + "/serialout.txt").c_str(), O_RDONLY | O_NONBLOCK);
              },
              {"-m", "flood.nal"}, halt_notice, "", SIGTERM,
              [](const std::string &, int held) {
                std::string got(1 << 17, '\0');
                ssize_t n = read(held, got.data(), got.size());
                ASSERT_GT(n, 4);
                EXPECT_EQ(got.substr(0, 4), std::string("\x00\xFF\xFE\xFD", 4));
              }}),
    [](const auto &info) { return std::string(info.param.name); });

// Serial input from a pipe made by the shell, `-i <(producer)`, still works,
// and a producer that goes quiet does not keep the program from ending.
TEST(shell_quit, serial_input_from_process_substitution) {
  temp_folder folder;
  const std::string &dir = folder.path;
  write_file(dir + "/nassys3.nal",
             // LD A,10H / OUT (0),A / loop: IN A,(2) / RLA / JR NC,loop / IN A,(1) / OUT (1),A / JR loop
             "0000 3E 10 D3 00 DB 02 17 30\n0008 FB DB 01 D3 01 18 F5 00\n");
  write_file(dir + "/basic.nal", "");
  run_options o;
  o.dir = dir;
  running_program p = start_program(
      {"/bin/bash", "-c", "exec \"$0\" -i <(printf 'from the pipe'; sleep 5)", ostrel_binary()}, o);
  std::string serial;
  for (int waited = 0; waited < 20000 && serial.find("from the pipe") == std::string::npos; waited += 10) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    serial = read_file(dir + "/serialout.txt");
  }
  EXPECT_EQ(serial, "from the pipe");
  kill(p.pid, SIGTERM);
  EXPECT_TRUE(wait_for_exit(p, exit_bound_ms));
  run_result r = stop_program(p, SIGKILL, 1000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
}

}  // namespace
