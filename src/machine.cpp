// The two threads: the main thread's event loop and the processor thread.
//
//   main thread:      SDL events -> keyboard mapping; redraw when the screen
//                     counter moved; serial output to disk; 33 ms pause;
//                     ends on window close, Escape, SIGTERM, SIGINT or SIGHUP
//   processor thread: simz80 from pc, calling sim_delay every 900
//                     instructions: 1 ms pause, or a reset back to 0x0000
//
// The values the threads share are relaxed atomics with one writing side
// each (reset is set by the keyboard mapping on the main thread, cleared
// here); the serial output has a lock of its own (serialout.cpp). In a web
// page the two share the page's one thread: the processor runs there, and
// its pause serves the window (web.cpp).
//
// A quit request (quit.cpp: a signal, or the window closed) ends the event
// loop; on the main thread outside it, the window is looked at from
// look_for_window_close, which every other wait of the program calls.
#include "ostrel.h"
#include "simz80.h"

#include <SDL.h>
#include <SDL_thread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#ifndef _WIN32
#include <pthread.h>
#endif

// Where the event loop is not running (start-up, a dialog), every wait
// calls this; the window is looked at on the main thread, at most every 50 ms.
static const std::thread::id main_thread = std::this_thread::get_id();

void look_for_window_close() {
  if (!screen || std::this_thread::get_id() != main_thread) return;
  static auto last_look = std::chrono::steady_clock::time_point();
  auto now = std::chrono::steady_clock::now();
  if (now - last_look < std::chrono::milliseconds(50)) return;
  last_look = now;
  SDL_PumpEvents();
  SDL_Event e;
  // Only the close request is taken; keys wait in the queue for the event loop.
  if (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUITMASK) > 0) quit_requested.store(1);
}

// A key pressed and let go between two turns of the loop would be in the
// matrix too briefly for the machine's keyboard scan to see it, and the
// keystroke would be lost (a busy host, a page in a browser): its release
// is held over to the next turn.
namespace {
constexpr int most_held_over = 16;
int held_over[most_held_over], held_over_count;

bool pressed_in(const int *keys, int count, int sym) {
  for (int i = 0; i < count; i++)
    if (keys[i] == sym) return true;
  return false;
}
}  // namespace

bool serve_window(int32_t &last_drawn) {
  for (int i = 0; i < held_over_count; i++) handle_key(SDL_KEYUP, held_over[i]);
  held_over_count = 0;
  int pressed[most_held_over], pressed_count = 0;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_KEYDOWN:
      handle_key(e.type, e.key.keysym.sym);
      if (pressed_count < most_held_over) pressed[pressed_count++] = e.key.keysym.sym;
      break;
    case SDL_KEYUP:
      if (held_over_count < most_held_over && pressed_in(pressed, pressed_count, e.key.keysym.sym)) {
        held_over[held_over_count++] = e.key.keysym.sym;
      } else {
        handle_key(e.type, e.key.keysym.sym);
      }
      break;
    case SDL_QUIT:
      quit_requested.store(1);
      return false;
    default:
      break;
    }
  }
  if (quit_requested.load(std::memory_order_relaxed)) return false;
  serial_flush_if_due();
  serial_report_failure(true);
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

// simz80 has returned from the HALT before `after`. Nothing more will be
// sent; the notice comes once the bytes are on disk, for whoever waits on it.
static void processor_halted(int after) {
  serial_flush();
  fprintf(stderr, "HALT at %04X: the processor has stopped\n", (after - 1) & 0xFFFF);
}
#ifdef __EMSCRIPTEN__
// A page has one thread: the processor runs on it until HALT, and the
// window is served between its slices (web.cpp). Nothing else runs at exit.
void start_processor() {
  processor_state.store(processor_running);
  int r = simz80(pc, 900, sim_delay);
  processor_state.store(processor_stopped);
  processor_halted(r);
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
  // A processor waiting for serial input gives up its wait on this.
  quit_requested.store(1);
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
  processor_halted(r);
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
