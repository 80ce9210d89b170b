// The process on Windows: the signals that end the program like closing
// the window (Ctrl+C in a console), set up first thing at start.
#include "ostrel.h"

#include <csignal>
#include <cstdio>

// SDL 1.2 on top of SDL 2 leaves these signals deadly, which would lose the
// serial output still buffered; they end the program like closing the
// window.
static void on_signal(int) { quit_requested.store(1, std::memory_order_relaxed); }

void install_signal_handlers() {
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
  // The C runtime buffers a standard error that is a file or a pipe; what
  // the program says there (the HALT notice, a message) must be there at once.
  setvbuf(stderr, nullptr, _IONBF, 0);
}

// SDL keeps the thread's handle, and a thread that ends is gone: nothing to let go of.
void detach_this_thread() {}
