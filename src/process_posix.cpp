// The process on POSIX systems: the signals that end the program like
// closing the window, and the processor thread let go of.
#include "ostrel.h"

#include <pthread.h>

#include <csignal>
#include <initializer_list>

// SDL 1.2 on top of SDL 2 leaves these signals deadly, which would lose the
// serial output still buffered; they end the program like closing the
// window. SIGHUP is the terminal the session was started from going away.
static void on_signal(int) { quit_requested.store(1, std::memory_order_relaxed); }

void install_signal_handlers() {
  // Without SA_RESTART: a wait in a system call returns early to look.
  struct sigaction sa = {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
  // A standard error whose reader is gone must not end the program before
  // its serial output is written.
  std::signal(SIGPIPE, SIG_IGN);
}

// Nobody ever waits for the processor thread; after a HALT it is simply gone.
void detach_this_thread() { pthread_detach(pthread_self()); }
