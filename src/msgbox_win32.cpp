// The message box on Windows: the text goes to standard error, and then
// into MessageBoxA, modal, from the main thread. A window program has no
// standard error of its own unless it was given one (a redirection, a
// parent's pipe); otherwise the text goes to the console of the program
// that started it, when there is one. Under SDL's dummy driver, which runs
// without a window and so with nobody to see a box, no box is shown.
//
// msgbox.h comes before windows.h, whose macros for the two icons then
// stand for the same values as msgbox.h's names.
#include "msgbox.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {

// Standard error as the C library has it, or the parent's console.
void to_standard_error(const char *text) {
  size_t n = strlen(text);
  bool line_end = n > 0 && text[n - 1] == '\n';
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE && _fileno(stderr) >= 0) {
    fputs(text, stderr);
    if (!line_end) fputc('\n', stderr);
    fflush(stderr);
    return;
  }
  static bool attached = AttachConsole(ATTACH_PARENT_PROCESS);
  if (!attached) return;
  HANDLE console = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  DWORD written;
  WriteFile(console, text, DWORD(n), &written, nullptr);
  if (!line_end) WriteFile(console, "\r\n", 2, &written, nullptr);
  CloseHandle(console);
}

}  // namespace

void message_box(const char *text, int icon) {
  to_standard_error(text);
  if (headless()) return;
  MessageBoxA(nullptr, text, "Ostrel", MB_OK | (icon == MB_ICONERROR ? MB_ICONERROR : MB_ICONINFORMATION));
}
