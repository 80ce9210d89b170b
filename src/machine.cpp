// The two threads: the main thread's event loop and the processor thread.
//
//   main thread:      SDL events -> keyboard mapping; redraw when the screen
//                     counter moved; 33 ms pause; ends on window close,
//                     Escape, SIGTERM or SIGINT
//   processor thread: simz80 from pc, calling sim_delay every 900
//                     instructions: 1 ms pause, or a reset back to 0x0000
//
// No locks: the values the threads share are relaxed atomics with one
// writing side each (reset is set by the keyboard mapping on the main
// thread, cleared here). In a web page the two share the page's one thread:
// the processor runs there, and its pause serves the window (web.cpp).
#include "ostrel.h"
#include "simz80.h"

#include <SDL.h>
#include <SDL_thread.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#ifndef _WIN32
#include <pthread.h>
#endif

std::atomic<int> quit_requested;

// SDL 1.2 on top of SDL 2 leaves these signals deadly, which would lose the
// serial output still buffered; they end the program like closing the window.
static void on_signal(int) { quit_requested.store(1, std::memory_order_relaxed); }

void install_signal_handlers() {
  std::signal(SIGTERM, on_signal);
  std::signal(SIGINT, on_signal);
}

bool serve_window(int32_t &last_drawn) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      handle_key(e.type, e.key.keysym.sym);
      break;
    case SDL_QUIT:
      return false;
    default:
      break;
    }
  }
  if (quit_requested.load(std::memory_order_relaxed)) return false;
  redraw_if_changed(last_drawn);
  return true;
}

void mainloop() {
  int32_t last_drawn = 0;
  while (serve_window(last_drawn)) SDL_Delay(33);
}

// Where the processor thread is, for the way out: when the process ends
// while it runs, it must be kept out of SDL before SDL_Quit unloads SDL
// under it (the crash that would follow loses the buffered serial output).
enum { processor_stopped, processor_running, processor_asked_to_park, processor_parked };
static std::atomic<int> processor_state;
#ifdef __EMSCRIPTEN__
// A page has one thread: the processor runs on it until HALT, and the
// window is served between its slices (web.cpp). Nothing else runs at exit.
void start_processor() {
  processor_state.store(processor_running);
  simz80(pc, 900, sim_delay);
  processor_state.store(processor_stopped);
}
#else
// Never waited for nor examined; held so that the handle stays reachable
// memory until the process ends. Volatile because nothing reads it: the
// compiler could otherwise drop the store, and the handle would then look
// like a leak to the leak checker.
static SDL_Thread *volatile processor_thread;

// Runs at exit before SDL_Quit (registered later). The wait is at most one
// slice of 900 instructions and one pause, a millisecond or two.
static void park_processor() {
  int running = processor_running;
  if (!processor_state.compare_exchange_strong(running, processor_asked_to_park)) return;
  for (int ms = 0; ms < 1000 && processor_state.load() == processor_asked_to_park; ms++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void start_processor() {
  processor_state.store(processor_running);
  atexit(park_processor);
  processor_thread = SDL_CreateThread(simulate, nullptr);
}
#endif

int simulate(void *) {
#ifndef _WIN32
  // Nobody ever waits for this thread; after a HALT it is simply gone.
  pthread_detach(pthread_self());
#endif
  int r = simz80(pc, 900, sim_delay);
  processor_state.store(processor_stopped);
  return r;
}

int sim_delay() {
  if (processor_state.load(std::memory_order_relaxed) == processor_asked_to_park) {
    processor_state.store(processor_parked);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // until the process is gone
  }
  // Two presses within one slice are one reset.
  if (reset.load(std::memory_order_relaxed)) {
    reset.store(0, std::memory_order_relaxed);
    return 1;
  }
#ifdef __EMSCRIPTEN__
  pace_in_page();
#else
  SDL_Delay(1);
#endif
  return 0;
}
