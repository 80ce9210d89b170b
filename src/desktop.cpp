// The program on a desktop (Linux, Windows, macOS), where the page's
// single thread (web.cpp) does not apply: the processor runs on a thread of
// its own and pauses with SDL_Delay; SDL's headless drivers are taken only
// when asked for by name; the font strip is a 1-bit surface over the font
// table. Called by the event loop (event_loop.cpp) and the display.
#include "ostrel.h"
#include "font.h"
#include "msgbox.h"

#include <SDL.h>
#include <SDL_thread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

// Never waited for nor examined; held so that the handle stays reachable
// memory until the process ends. Volatile because nothing reads it: the
// compiler could otherwise drop the store, and the handle would then look
// like a leak to the leak checker.
static SDL_Thread *volatile processor_thread;

static int simulate(void *) {
  detach_this_thread();
  return run_processor();
}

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
  char driver[32];
  halt_ends_program = SDL_VideoDriverName(driver, sizeof driver) && strcmp(driver, "dummy") == 0;
  processor_state.store(processor_running);
  atexit(park_processor);
  processor_thread = SDL_CreateThread(simulate, nullptr);
}

void pause_processor() { SDL_Delay(1); }

// With no display to open, SDL settles for a driver that draws nowhere; the
// machine would then run unseen and never end by itself. Those drivers are
// for headless use, and only when asked for by name. (A web page always has
// its canvas.)
const char *display_unusable() {
  char name[32];
  if (!SDL_VideoDriverName(name, sizeof name)) return nullptr;
  if (!same_name(name, "offscreen") && !same_name(name, "dummy")) return nullptr;
  const char *asked = getenv("SDL_VIDEODRIVER");
  if (asked && same_name(asked, name)) return nullptr;
  const char *display = getenv("DISPLAY");
  static char why[256];
  if (display && *display)
    snprintf(why, sizeof why, "the display %.100s cannot be opened (SDL_VIDEODRIVER=dummy runs without a window)",
             display);
  else
    snprintf(why, sizeof why, "no display, DISPLAY is not set (SDL_VIDEODRIVER=dummy runs without a window)");
  return why;
}

SDL_Surface *make_font_strip() {
  // The strip lies over the font table itself. With masks 0/1/0 SDL gives a
  // 1-bit surface the palette black, pure green.
  return SDL_CreateRGBSurfaceFrom((void *)nascom_font_raw, cell_width, sizeof nascom_font_raw, 1, 1, 0, 1, 0, 0);
}
