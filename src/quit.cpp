// The quit request: one flag that every wait of the program looks at, so
// that a signal or the window closed ends the program at once, whatever it
// is doing (loading, a dialog up, the processor waiting for serial input).
//
//   SIGTERM, SIGINT, SIGHUP ─> quit_requested <─ the window closed
//                                     │          (event loop, or
//                                     │           look_for_window_close)
//     event loop, dialogs, file reads, start-up's steps look at it
//
// The signals are the host's (process_posix.cpp, process_win32.cpp).
// Start-up ends with status 0 when it is set; the event loop returns, and
// the exit writes the serial output out.
#include "ostrel.h"

#include <cstdlib>

std::atomic<int> quit_requested;

bool quit_pending() {
  look_for_window_close();
  return quit_requested.load(std::memory_order_relaxed);
}

void end_if_quit_requested() {
  if (quit_pending()) exit(0);
}
