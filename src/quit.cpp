// The quit request: one flag that every wait of the program looks at, so
// that a signal or the window closed ends the program at once, whatever it
// is doing (loading, a dialog up, the processor waiting for serial input).
//
//   SIGTERM, SIGINT, SIGHUP ─> quit_requested <─ the window closed
//                                     │          (event loop, or
//                                     │           look_for_window_close)
//     event loop, dialogs, file reads, start-up's steps look at it
//
// Start-up ends with status 0 when it is set; the event loop returns, and
// the exit writes the serial output out.
#include "ostrel.h"

#include <csignal>
#include <cstdlib>
#include <initializer_list>

std::atomic<int> quit_requested;

// SDL 1.2 on top of SDL 2 leaves these signals deadly, which would lose the
// serial output still buffered; they end the program like closing the
// window. SIGHUP is the terminal the session was started from going away.
static void on_signal(int) { quit_requested.store(1, std::memory_order_relaxed); }

void install_signal_handlers() {
#ifdef _WIN32
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
#else
  // Without SA_RESTART: a wait in a system call returns early to look.
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A standard error whose reader is gone must not end the program before
  // its serial output is written.
  std::signal(SIGPIPE, SIG_IGN);
#endif
}

bool quit_pending() {
  look_for_window_close();
  return quit_requested.load(std::memory_order_relaxed);
}

void end_if_quit_requested() {
  if (quit_pending()) exit(0);
}
