#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

std::string read_file(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

bool file_exists(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// The emulator's own word that the processor has stopped: it says so on
// standard error when the program executes HALT, after the serial output is
// on disk. A forked child that has not yet exec'd, or a sanitizer's helper
// thread, cannot be mistaken for it.
static bool reported_halt(const std::string &err_path) {
  return read_file(err_path).find(halt_notice) != std::string::npos;
}

static bool wait_exit(pid_t pid, int ms, int *status) {
  for (int waited = 0;; waited += 2) {
    pid_t r = waitpid(pid, status, WNOHANG);
    if (r == pid) return true;
    if (waited >= ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

run_result run_program(const std::vector<std::string> &argv, const run_options &o) {
  std::string logs = make_temp_dir();
  std::string out_path = logs + "/stdout", err_path = logs + "/stderr";

  std::vector<std::string> env_strings;
  for (char **e = environ; *e; e++) {
    if (o.headless && strncmp(*e, "SDL_VIDEODRIVER=", 16) == 0) continue;
    env_strings.push_back(*e);
  }
  if (o.headless) env_strings.push_back("SDL_VIDEODRIVER=dummy");
  for (const auto &e : o.env) env_strings.push_back(e);
  std::vector<char *> envp, args;
  for (auto &e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto &a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }

  run_result r;
  int status = 0;
  bool done = false;
  switch (o.stop) {
  case stop_on_exit:
    done = wait_exit(pid, o.timeout_ms, &status);
    if (!done) r.timed_out = true;
    break;
  case stop_on_halt:
    for (int waited = 0;; waited += 5) {
      if (waitpid(pid, &status, WNOHANG) == pid) { done = true; break; }
      if (reported_halt(err_path)) break;
      if (waited >= o.timeout_ms) { r.timed_out = true; break; }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done) {
      kill(pid, SIGTERM);
      done = wait_exit(pid, 5000, &status);
    }
    break;
  case stop_after_ms:
    std::this_thread::sleep_for(std::chrono::milliseconds(o.timeout_ms));
    if (waitpid(pid, &status, WNOHANG) == pid) {
      done = true;
    } else {
      kill(pid, SIGTERM);
      done = wait_exit(pid, 5000, &status);
    }
    break;
  }
  if (!done) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    r.timed_out = true;
  }
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.term_signal = WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  rmdir(logs.c_str());
  return r;
}
