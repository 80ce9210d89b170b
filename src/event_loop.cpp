// The two threads: the main thread's event loop and the processor thread.
//
//   main thread:      SDL events -> the host's keys -> the key queue; redraw when the screen
//                     counter moved; serial output to disk; 33 ms pause;
//                     ends on window close, Escape, SIGTERM, SIGINT or SIGHUP,
//                     and, with no window (dummy video driver), on HALT
//   processor thread: simz80 from pc, calling sim_delay every 900
//                     instructions: 1 ms pause, or a reset back to 0x0000
//
// The values the threads share are relaxed atomics with one writing side
// each (reset is set by the host's keys on the main thread, cleared
// here); the key queue and the serial output have locks of their own
// (keyboard.cpp, serialout.cpp). The processor's own thread and its pause
// are desktop.cpp's; in a web page the two share the page's one thread: the
// processor runs there, and its pause serves the window (web.cpp).
//
// A quit request (quit.cpp: a signal, or the window closed) ends the event
// loop; on the main thread outside it, the window is looked at from
// look_for_window_close, which every other wait of the program calls.
#include "ostrel.h"
#include "simz80.h"
#include "tapes.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <thread>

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
  // The machine runs on behind a message box: the window shows it.
  static int32_t drawn_while_waiting;
  redraw_if_changed(drawn_while_waiting);
}

bool serve_window(int32_t &last_drawn) {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Queued: the key reaches the matrix as the machine's scans take it (keyboard.cpp).
      handle_key(e.type, e.key.keysym.sym);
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
  tapes_report_trouble(true);
  // A quit while a failure's box was up ends the loop now, not a turn later.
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
std::atomic<int> processor_state;

// With no window (SDL's dummy video driver) nobody could close it: a HALT
// ends the program, as closing the window would. Set before the thread
// starts (desktop.cpp's start_processor).
bool halt_ends_program;

// The processor from PC until it executes HALT. Nothing more will be sent
// then; the notice comes once the bytes are on disk, for whoever waits on it.
int run_processor() {
  int after = simz80(pc, 900, sim_delay);
  processor_state.store(processor_stopped);
  serial_flush();
  fprintf(stderr, "HALT at %04X: the processor has stopped\n", (after - 1) & 0xFFFF);
  if (halt_ends_program) quit_requested.store(1);
  return after;
}
int sim_delay() {
  if (processor_state.load(std::memory_order_relaxed) == processor_asked_to_park) {
    processor_state.store(processor_parked);
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));  // until the process is gone
  }
  key_slice();
  // Two presses within one slice are one reset.
  if (reset.load(std::memory_order_relaxed)) {
    reset.store(0, std::memory_order_relaxed);
    return 1;
  }
  pause_processor();
  return 0;
}
