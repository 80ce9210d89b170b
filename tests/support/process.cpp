/*
 * Runs the emulator as a child process for the tests and gathers what it leaves behind. A start
 * forks the child with its standard output and error going to files in a log folder of its own,
 * and the running_program record carries pid, folder and wait status from call to call. Waiting is
 * done by polling: each look either reaps the child, which sets `ended`, or sleeps briefly.
 * stop_program comes last, because it reads the logs into the result and then deletes them.
 */
#include "process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char **environ;

std::string ostrel_binary() { return OSTREL_BINARY; }

std::string make_temp_dir() {
  const char *base = getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ostrel-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated copy.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  return buf.data();
}

void write_file(const std::string &path, const std::string &content) {
  std::ofstream f(path, std::ios::binary);
  f << content;
  if (!f) throw std::runtime_error("cannot write " + path);
}

void put_images(const std::string &dir, const std::string &monitor, const std::string &basic) {
  write_file(dir + "/nassys3.nal", monitor);
  write_file(dir + "/basic.nal", basic);
}

std::string built_monitor() { return read_file(OSTREL_MONITOR_IMAGE); }
std::string built_basic() { return read_file(OSTREL_BASIC_IMAGE); }

// A file that cannot be opened reads as an empty string, with no error. The polling helpers rely
// on this while the child has not yet created its files.
std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string &path) {
  // stat follows symbolic links, so a link whose target is missing counts as no file.
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string &folder) {
  std::vector<std::string> names;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The emulator's own word that the processor has stopped: it says so on
// standard error when the program executes HALT, after the serial output is
// on disk. A forked child that has not yet exec'd, or a sanitizer's helper
// thread, cannot be mistaken for it.
static bool reported_halt(const running_program &p) {
  return stderr_so_far(p).find(halt_notice) != std::string::npos;
}

std::string stderr_so_far(const running_program &p) { return read_file(p.logs + "/stderr"); }

bool wait_for_exit(running_program &p, int ms) {
  // `waited` adds up the sleeps, so on a loaded machine the real wait can be longer than ms. With
  // ms 0 there is one look and no sleep. Once `ended` is set waitpid is not called again, as the
  // pid no longer belongs to this child.
  for (int waited = 0; !p.ended; waited += 2) {
    if (waitpid(p.pid, &p.status, WNOHANG) == p.pid) {
      p.ended = true;
      break;
    }
    if (waited >= ms) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return p.ended;
}

running_program start_program(const std::vector<std::string> &argv, const run_options &o) {
  running_program p;
  p.logs = make_temp_dir();
  std::string out_path = p.logs + "/stdout", err_path = p.logs + "/stderr";

  // The options' entries replace inherited ones of the same name.
  std::vector<std::string> given = o.env;
  if (o.headless) given.push_back("SDL_VIDEODRIVER=dummy");
  auto replaced = [&](const char *entry) {
    for (const auto &g : given) {
      size_t eq = g.find('=');
      // The comparison takes in the "=", so a given "TMP=x" replaces "TMP=y" but leaves
      // "TMPDIR=/tmp" alone.
      if (strncmp(entry, g.c_str(), eq + 1) == 0) return true;
    }
    return false;
  };
  std::vector<std::string> env_strings;
  for (char **e = environ; *e; e++)
    if (!replaced(*e)) env_strings.push_back(*e);
  env_strings.insert(env_strings.end(), given.begin(), given.end());
  std::vector<char *> envp, args;
  // These pointers lead into env_strings, which must not grow or change from here until execve.
  for (auto &e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto &a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  p.pid = fork();
  if (p.pid < 0) throw std::runtime_error("fork failed");
  if (p.pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    // The logs are opened before chdir, so a relative TMPDIR still leads to the folder the parent
    // reads.
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // _exit leaves without running the exit handlers or flushing the stdio buffers copied from the
    // test process.
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  return p;
}

run_result stop_program(running_program &p, int signal, int wait_ms) {
  run_result r;
  if (!wait_for_exit(p, 0)) {
    if (signal) kill(p.pid, signal);
    if (!wait_for_exit(p, wait_ms)) {
      kill(p.pid, SIGKILL);
      waitpid(p.pid, &p.status, 0);
      p.ended = true;
      r.timed_out = true;
    }
  }
  // Only one of the two applies; the other field keeps its default, -1 or 0.
  if (WIFEXITED(p.status)) r.exit_status = WEXITSTATUS(p.status);
  if (WIFSIGNALED(p.status)) r.term_signal = WTERMSIG(p.status);
  r.out = read_file(p.logs + "/stdout");
  r.err = read_file(p.logs + "/stderr");
  unlink((p.logs + "/stdout").c_str());
  unlink((p.logs + "/stderr").c_str());
  rmdir(p.logs.c_str());
  return r;
}

timed_exit signal_and_time_exit(running_program &p, int signal) {
  timed_exit e;
  auto t0 = std::chrono::steady_clock::now();
  kill(p.pid, signal);
  e.ended = wait_for_exit(p, exit_bound_ms);
  e.ms = int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  // If the program ended in time this only collects its output; the SIGKILL is for a late one.
  e.result = stop_program(p, SIGKILL, 1000);
  return e;
}

run_result run_program(const std::vector<std::string> &argv, const run_options &o) {
  running_program p = start_program(argv, o);
  bool timed_out = false;
  switch (o.stop) {
  case stop_on_exit:
    // Past the timeout it is killed outright.
    timed_out = !wait_for_exit(p, o.timeout_ms);
    if (timed_out) kill(p.pid, SIGKILL);
    break;
  case stop_on_halt:
    // With no window the HALT ends the program: it must end by itself.
    if (o.headless) {
      timed_out = !wait_for_exit(p, o.timeout_ms);
      if (timed_out) kill(p.pid, SIGKILL);
      break;
    }
    // An exit without the notice ends the loop too, so a failed start does not use up the timeout.
    for (int waited = 0; !wait_for_exit(p, 0) && !reported_halt(p); waited += 5) {
      if (waited >= o.timeout_ms) {
        timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    break;
  case stop_after_ms:
    // The result is ignored because running out the time is the expected course here, not a
    // timeout.
    wait_for_exit(p, o.timeout_ms);
    break;
  }
  run_result r = stop_program(p, SIGTERM, 5000);
  // stop_program knows only of its own wait, so a timeout noticed above is merged in.
  r.timed_out = r.timed_out || timed_out;
  return r;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool comes_true(const std::function<bool()> &done, int ms) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (done()) return true;
    pause_ms(10);
  }
  // One last look after the final pause: with ms 20, `done` is tried at 0, 10 and 20.
  return done();
}

bool comes_true(running_program &p, const std::function<bool()> &done, int ms) {
  // `done` is asked again at the end, since the program may have met the condition between the
  // first look and its exit.
  return comes_true([&] { return done() || wait_for_exit(p, 0); }, ms) && done();
}

bool file_comes_to_hold(const std::string &path, const std::string &part, int ms) {
  return comes_true([&] { return read_file(path).find(part) != std::string::npos; }, ms);
}
