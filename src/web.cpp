// The machine in a web page: what differs when Emscripten builds the program
// for a browser. Everything else (memory, ports, keyboard mapping, display,
// start-up) is the same code as in the window.
//
//   page thread:  SDL_main -> start_processor -> simz80 ... sim_delay
//                                                  |  every 900 instructions
//                                                  v
//                               pace_in_page: ahead of the clock?
//                               serve the window, sleep (the browser runs)
//
// A page has one thread for the program, and the processor never returns
// from simz80 until HALT. Asyncify lets sim_delay sleep inside it: the
// browser gets the thread back, handles keys and timers, and the processor
// carries on where it was. The functions marked EMSCRIPTEN_KEEPALIVE are
// called by the page's script (web/ostrel.html) while the program sleeps.
#include "ostrel.h"
#include "font.h"
#include "msgbox.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Slices of 900 instructions are one millisecond of machine time each. The
// processor runs a burst of them, then the page is served and sleeps until
// the clock has caught up with the machine: one wake-up and one look at the
// clock a burst. A burst is as long as a turn of the window's event loop.
static const double burst_ms = 33;
// After the page was hidden (the browser then lets a sleep last a second or
// more) the machine does not race to catch up more than this.
static const double most_behind_ms = 100;

static double clock_start;   // emscripten_get_now() when machine time was 0
static double machine_ms;    // slices run
static double burst_end;     // machine time when the clock is next read
static int32_t last_drawn;   // the screen counter the page shows

void pace_in_page() {
  machine_ms += 1;
  if (machine_ms < burst_end) return;
  double now = emscripten_get_now();
  if (burst_end == 0) clock_start = now - machine_ms;
  double ahead = machine_ms - (now - clock_start);
  if (ahead < -most_behind_ms) {
    clock_start = now - machine_ms - most_behind_ms;
    ahead = -most_behind_ms;
  }
  if (!serve_window(last_drawn)) exit(0);
  burst_end = machine_ms + burst_ms;
  // Behind the clock the sleep is 0 ms: the page still gets its turn.
  emscripten_sleep(ahead > 0 ? (unsigned)ahead : 0);
}

SDL_Surface *page_font_strip() {
  // RGBA bytes, every pixel opaque, so that a cell drawn over another hides it.
  static uint8_t pixels[4096][8][4];
  for (int y = 0; y < 4096; y++)
    for (int x = 0; x < 8; x++) {
      bool lit = (nascom_font_raw[y] >> (7 - x)) & 1;
      uint8_t *p = pixels[y][x];
      p[0] = 0, p[1] = lit ? 255 : 0, p[2] = 0, p[3] = 255;
    }
  return SDL_CreateRGBSurfaceFrom(pixels, 8, 4096, 32, 8 * 4, 0x000000FF, 0x0000FF00, 0x00FF0000,
                                  0xFF000000);
}

// The page's SDL lacks this one; its surfaces all have the canvas's format,
// and converting one is a copy.
extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface) { return SDL_DisplayFormatAlpha(surface); }

// A file the page has put into the file system becomes the serial input, as
// -i does at start; chosen while the machine runs, it replaces the one
// before, so that R and CLOAD read it next. 0 if it cannot be opened.
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_serial_input(const char *path) {
  FILE *f = open_for_reading(path);
  if (!f) {
    message(MB_ICONINFORMATION, "Error opening %s", path);
    return 0;
  }
  if (serial_in) fclose(serial_in);
  serial_in = f;
  serial_input_available = !feof(f);
  return 1;
}

// Everything sent to the serial port so far, into "serialout.txt" for the download.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_flush_serial() { serial_flush(); }

// Milliseconds of machine time run so far (slices of 900 instructions), for
// the benchmark that checks the pace.
extern "C" EMSCRIPTEN_KEEPALIVE double ostrel_machine_ms() { return machine_ms; }

// "screendump" written now, as the End key does, for the download.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_screen_dump() { screen_dump(); }
