// Running the real ostrel binary from tests: a temporary folder to run in,
// files in and out, and a child process stopped the way a user would stop it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// How run_program decides the run is over.
enum stop_kind {
  stop_on_exit,   // the program ends by itself (error paths); killed after timeout_ms
  stop_on_halt,   // the emulated processor executes HALT: headless, the program then ends by
                  // itself (killed after timeout_ms, timed_out set); in a window, SIGTERM
                  // once it has said so
  stop_after_ms,  // SIGTERM after timeout_ms, whatever the program is doing
};

struct run_options {
  std::string dir;                // working directory of the child (make_temp_dir())
  std::vector<std::string> env;   // NAME=value entries, in place of inherited ones
  bool headless = true;           // SDL_VIDEODRIVER=dummy
  stop_kind stop = stop_on_exit;
  int timeout_ms = 10000;         // see stop_kind; for stop_on_halt the longest wait for the end
};

struct run_result {
  int exit_status = -1;           // exit status, or -1 if a signal ended it
  int term_signal = 0;            // the signal that ended it, if any
  bool timed_out = false;         // stop_on_exit or stop_on_halt ran past timeout_ms
  std::string out, err;           // everything written to stdout and stderr
};

// What the emulator writes on standard error when the processor executes HALT.
inline const char halt_notice[] = ": the processor has stopped\n";

// A program started in the background, for tests that act on it while it runs.
struct running_program {
  int pid = -1;
  std::string logs;               // folder of its stdout and stderr files
  bool ended = false;             // reaped; status holds how it ended
  int status = 0;
};

// Path of the built emulator binary.
std::string ostrel_binary();

// A fresh empty folder under the system temporary folder.
std::string make_temp_dir();

void write_file(const std::string &path, const std::string &content);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
// The names in a folder but the hidden ones ("." and ".." among them), sorted;
// none if there is no such folder.
std::vector<std::string> names_in(const std::string &folder);

// The two images every start reads from its folder: `monitor` as
// "nassys3.nal" and `basic` as "basic.nal" (empty: no BASIC).
void put_images(const std::string &dir, const std::string &monitor, const std::string &basic = "");
// The project's own images as the build made them (build/roms/).
std::string built_monitor();
std::string built_basic();

// Start argv (argv[0] is the program path) as run_program does, and return at once.
running_program start_program(const std::vector<std::string> &argv, const run_options &options);

// True once the program has ended, waiting at most ms for it.
bool wait_for_exit(running_program &p, int ms);

// What it has written on standard error so far.
std::string stderr_so_far(const running_program &p);

// Send signal (0: none) unless it has ended, wait at most wait_ms, then
// SIGKILL (timed_out set); collect its status and output.
run_result stop_program(running_program &p, int signal, int wait_ms);

// How long a program asked to end may take: its waits look at the quit
// request every 50 ms, and this leaves room for a loaded machine and the
// sanitizer builds. It catches hangs; it does not measure speed.
constexpr int exit_bound_ms = 2500;

// How a program that was sent a signal ended: whether it did within
// exit_bound_ms, the milliseconds from the signal to its end (or to giving up),
// and its status and output, collected with SIGKILL if it was late.
struct timed_exit {
  bool ended = false;
  int ms = 0;
  run_result result;
};

// Sends `signal`, times the program's end, waiting at most exit_bound_ms,
// and kills it if it is still running then.
timed_exit signal_and_time_exit(running_program &p, int signal);

// Run argv (argv[0] is the program path) and stop it as options say.
run_result run_program(const std::vector<std::string> &argv, const run_options &options);

void pause_ms(int ms);

// Looks every 10 ms, ms of pauses at most, for `done` to hold; true if it came.
bool comes_true(const std::function<bool()> &done, int ms = 20000);
// The same, giving up early once the program has ended: what it has left
// behind is then all there will be.
bool comes_true(running_program &p, const std::function<bool()> &done, int ms = 20000);
// Whether the file at `path` comes to hold `part`, as comes_true.
bool file_comes_to_hold(const std::string &path, const std::string &part, int ms = 20000);
