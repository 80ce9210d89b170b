// The two threads: the main thread's event loop and the processor thread.
//
//   main thread:      SDL events -> keyboard mapping; redraw when the screen
//                     counter moved; 33 ms pause; ends on window close,
//                     Escape, SIGTERM or SIGINT
//   processor thread: simz80 from pc, calling sim_delay every 900
//                     instructions: 1 ms pause, or a reset back to 0x0000
//
// No locks: the values the threads share are relaxed atomics with one
// writing side each (reset is set by the main thread, cleared here).
#include "ostrel.h"
#include "simz80.h"

#include <SDL.h>

#include <csignal>
#ifndef _WIN32
#include <pthread.h>
#endif

std::atomic<int> reset;
std::atomic<int> quit_requested;

// SDL 1.2 on top of SDL 2 leaves these signals deadly, which would lose the
// serial output still buffered; they end the program like closing the window.
static void on_signal(int) { quit_requested.store(1, std::memory_order_relaxed); }

void install_signal_handlers() {
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
}

void mainloop() {
  int32_t last_drawn = 0;
  for (;;) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        handle_key(e.type, e.key.keysym.sym);
        break;
      case SDL_QUIT:
        return;
      default:
        break;
      }
    }
    if (quit_requested.load(std::memory_order_relaxed)) return;
    redraw_if_changed(last_drawn);
    SDL_Delay(33);
  }
}

int simulate(void *) {
#ifndef _WIN32
  // Nobody ever waits for this thread; after a HALT it is simply gone.
  pthread_detach(pthread_self());
#endif
  return simz80(pc, 900, sim_delay);
}

int sim_delay() {
  // Two presses within one slice are one reset.
  if (reset.load(std::memory_order_relaxed)) {
    reset.store(0, std::memory_order_relaxed);
    return 1;
  }
  SDL_Delay(1);
  return 0;
}
