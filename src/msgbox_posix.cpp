// The message box on POSIX systems: the text always goes to standard
// error, and when a desktop session is there (and SDL is not running on its
// dummy driver) a dialog program draws the box: zenity where it is
// installed, else xmessage (x11-utils); on macOS without an X display,
// osascript. Each is started without a shell, so no text or path is ever
// interpreted, and found by absolute path or in PATH's absolute folders,
// never in the current one. The wait for it ends early on a quit request;
// the window is redrawn meanwhile (look_for_window_close). Without a
// desktop nothing waits.
#include "msgbox.h"
#include "ostrel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

static bool x_or_wayland() {
  const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The program's full path if it is an executable in a folder of PATH, else
// "". Only absolute folders count: an empty entry, "." or any relative one
// would run a program from the current folder, which may be an unpacked
// archive's. Without PATH, the system's default search path.
static std::string on_path(const char *program) {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "";
  if (!path) {
    size_t n = confstr(_CS_PATH, nullptr, 0);
    std::string standard(n, '\0');
    if (n > 0 && confstr(_CS_PATH, standard.data(), n) == n) standard.resize(n - 1);
    dirs = n > 0 && !standard.empty() && standard[0] == '/' ? standard : "/usr/bin:/bin";
  }
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(at, end - at);
    at = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    std::string candidate = dir + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return "";
}

// Starts the dialog program, with `input` (if any) on its standard input.
// Everything the child needs is ready before fork: a thread may be running.
// Its own complaints (fonts, themes) stay off our standard error, which
// already holds the text.
static pid_t start_dialog(const std::string &program, char *const args[], const char *input) {
  int pipe_fds[2] = {-1, -1};
  if (input && pipe(pipe_fds) != 0) return -1;
  int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = fork();
  if (pid == 0) {
    if (input) {
      dup2(pipe_fds[0], 0);
      close(pipe_fds[0]);
      close(pipe_fds[1]);
    }
    if (quiet >= 0) dup2(quiet, 2);
    execv(program.c_str(), args);
    _exit(127);
  }
  if (quiet >= 0) close(quiet);
  if (input) {
    close(pipe_fds[0]);
    // The text fits in the pipe, so this never waits for the reader.
    if (pid > 0) {
      for (size_t done = 0, n = strlen(input); done < n;) {
        ssize_t w = write(pipe_fds[1], input + done, n - done);
        if (w <= 0 && errno != EINTR) break;
        if (w > 0) done += w;
      }
    }
    close(pipe_fds[1]);
  }
  return pid;
}

// Waits for the person to close the dialog, or for a quit request, which
// closes it. The serial output still reaches the disk meanwhile. Returns
// the dialog's exit status, or -1.
static int wait_for_dialog(pid_t pid) {
  for (;;) {
    int status;
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (r < 0 && errno != EINTR) return -1;
    if (quit_pending()) {
      // Nothing of the dialog is worth keeping: it goes at once.
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    serial_flush_if_due();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

#ifdef __APPLE__
// macOS without an X display: the system's own dialog, through osascript.
// The text is the script's argument, never part of the script.
static void show_without_x(const char *text, int icon) {
  char program[] = "osascript", e[] = "-e", on_run[] = "on run argv";
  char info[] = "display dialog (item 1 of argv) with title \"Ostrel\" buttons {\"OK\"} default button 1 with icon note";
  char error[] = "display dialog (item 1 of argv) with title \"Ostrel\" buttons {\"OK\"} default button 1 with icon stop";
  char end_run[] = "end run", dashes[] = "--";
  char *args[] = {program, e, on_run, e, icon == MB_ICONERROR ? error : info, e, end_run, dashes,
                  const_cast<char *>(text), nullptr};
  pid_t pid = start_dialog("/usr/bin/osascript", args, nullptr);
  if (pid > 0) wait_for_dialog(pid);
}
#else
// Without a desktop, standard error is all there is.
static void show_without_x(const char *, int) {}
#endif

void message_box(const char *text, int icon) {
  size_t n = strlen(text);
  fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
  if (headless() || quit_pending()) return;
  if (!x_or_wayland()) {
    show_without_x(text, icon);
    return;
  }

  // zenity where the desktop has it, started without a shell and with markup
  // off, so no text or path is ever interpreted.
  std::string zenity = on_path("zenity");
  if (!zenity.empty()) {
    char title[] = "--title=Ostrel";
    char kind_info[] = "--info", kind_error[] = "--error";
    char no_markup[] = "--no-markup", text_opt[] = "--text", program[] = "zenity";
    char *args[] = {program, icon == MB_ICONERROR ? kind_error : kind_info, title, no_markup,
                    text_opt, const_cast<char *>(text), nullptr};
    pid_t pid = start_dialog(zenity, args, nullptr);
    if (pid > 0 && wait_for_dialog(pid) != 127) return;
  }
  // Otherwise the X toolkit's plain message box. The text goes through its
  // standard input, so nothing in it can be taken for an option.
  std::string xmessage = on_path("xmessage");
  if (!xmessage.empty()) {
    char program[] = "xmessage", title_opt[] = "-title", title[] = "Ostrel", center[] = "-center";
    char buttons_opt[] = "-buttons", buttons[] = "OK:0", default_opt[] = "-default", ok[] = "OK";
    char file_opt[] = "-file", from_stdin[] = "-";
    char *args[] = {program, title_opt, title, center, buttons_opt, buttons, default_opt, ok,
                    file_opt, from_stdin, nullptr};
    pid_t pid = start_dialog(xmessage, args, text);
    if (pid > 0) wait_for_dialog(pid);
  }
}
