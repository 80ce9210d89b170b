// Message boxes: a modal box titled "Ostrel" with one OK button and an
// information or error icon, shown from the main thread. message() formats
// a text with placeholders into the 4096-byte `msg` first; every piece of
// the program that tells the user something goes through it.
//
// Windows has MessageBoxA. Elsewhere the text always goes to standard
// error, and when a desktop session is there (and SDL is not running on its
// dummy driver) a dialog program draws the box: zenity where it is
// installed, else xmessage (x11-utils), each started without a shell so no
// text or path is ever interpreted. The wait for it ends early on a quit
// request. Without a desktop nothing waits.
#include "msgbox.h"

#include <cstdarg>
#include <cstdio>

int verbose;
char msg[4096];

void message(int icon, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // vsnprintf cuts an overlong text (a long path, say) and always terminates it.
  vsnprintf(msg, sizeof msg, fmt, ap);
  va_end(ap);
  message_box(msg, icon);
}

#ifdef _WIN32
#include <windows.h>

void message_box(const char *text, int icon) {
  MessageBoxA(nullptr, text, "Ostrel", MB_OK | (icon == MB_ICONERROR ? MB_ICONERROR : MB_ICONINFORMATION));
}

#else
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

static bool desktop_available() {
  const char *driver = getenv("SDL_VIDEODRIVER");
  if (driver && strcmp(driver, "dummy") == 0) return false;
  const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

// The program's full path if it is an executable on PATH, else "".
static std::string on_path(const char *program) {
  const char *path = getenv("PATH");
  std::string dirs = path ? path : "";
  for (size_t at = 0; at <= dirs.size();) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + program;
    struct stat st;
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return candidate;
    at = end + 1;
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
      kill(pid, SIGTERM);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
    serial_flush_if_due();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void message_box(const char *text, int icon) {
  size_t n = strlen(text);
  fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
  if (!desktop_available() || quit_pending()) return;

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
#endif
