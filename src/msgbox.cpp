// Message boxes: a modal box titled "Ostrel" with one OK button and an
// information or error icon, shown from the main thread. message() formats
// a text with placeholders into the 4096-byte `msg` first; every piece of
// the program that tells the user something goes through it.
//
// Windows has MessageBoxA. Elsewhere the text always goes to standard
// error, and when a desktop session is there (and SDL is not running on its
// dummy driver) zenity draws the box: started without a shell and with markup
// off, so no text or path is ever interpreted, and waited for. Without a
// desktop nothing waits.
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
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

static bool desktop_available() {
  const char *driver = getenv("SDL_VIDEODRIVER");
  if (driver && strcmp(driver, "dummy") == 0) return false;
  const char *x = getenv("DISPLAY"), *wayland = getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wayland && *wayland);
}

void message_box(const char *text, int icon) {
  size_t n = strlen(text);
  fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
  if (!desktop_available()) return;

  // Everything the child needs is ready before fork: a thread may be running.
  char title[] = "--title=Ostrel";
  char kind_info[] = "--info", kind_error[] = "--error";
  char no_markup[] = "--no-markup", text_opt[] = "--text", program[] = "zenity";
  char *args[] = {program, icon == MB_ICONERROR ? kind_error : kind_info, title, no_markup,
                  text_opt, const_cast<char *>(text), nullptr};
  pid_t pid = fork();
  if (pid < 0) return;
  if (pid == 0) {
    execvp(program, args);
    _exit(127);  // no zenity: the text is on standard error already
  }
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}
#endif
