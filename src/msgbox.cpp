// Messages: message() formats a text with placeholders into the 4096-byte
// `msg` and shows it with message_box, the host's own modal box titled
// "Ostrel" (msgbox_posix.cpp, msgbox_win32.cpp, or the page's in web.cpp).
// Every piece of the program that tells the user something goes through it.
#include "msgbox.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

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

void tell_error(bool as_message, const char *fmt, const char *arg) {
  if (as_message) {
    message(MB_ICONERROR, fmt, arg);
  } else {
    fprintf(stderr, fmt, arg);
  }
}

bool same_name(const char *a, const char *b) {
  for (; *a && tolower((unsigned char)*a) == tolower((unsigned char)*b); a++, b++) {
  }
  return *a == *b;
}

bool headless() {
  const char *driver = getenv("SDL_VIDEODRIVER");
  return driver && same_name(driver, "dummy");
}
