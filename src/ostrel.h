// Ostrel, a Nascom 2 emulator: the machine shell.
//
// Everything of the Nascom 2 outside the Z80 lives here. Two layers:
//
//   the machine (no SDL): memory and its write rules, the file reader, the
//                         image loader, the ports, the serial output file,
//                         the quit request, the key mapping
//   the program (SDL):    the display, the event loop and the processor
//                         thread, start-up
//
// The core (simz80.h) reaches the machine only through z80_bus.h: `ram`,
// slow_write, in and out, declared there and defined here. The memory map
// is nascom_map.h.
//
// Values shared by the main thread and the processor thread are relaxed
// atomics: each has one writing side and readers tolerate stale values.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "nascom_map.h"
#include "z80_bus.h"

// ---- memory (memory.cpp): ram, ram_get, ram_set and slow_write from z80_bus.h ----
extern std::atomic<int32_t> framebuffer_generation;  // moves on every counted screen write
// Write `size` bytes of ram from `first` into a new file `path`; false on any failure.
bool write_ram_to_file(const char *path, unsigned first, unsigned size);

// ---- files the machine reads (files.cpp) ----
FILE *open_for_reading(const char *path);            // fopen "r", refusing folders; null on failure

// ---- image loader (loader.cpp) ----
void load_nascom(const char *path);                  // read one ".nal" image into ram; exits 1 if unopenable
long long load_records(FILE *f);                     // the records of an open image into ram; bytes stored

// ---- ports (ports.cpp): in and out from z80_bus.h ----
extern uint8_t port0;                                // last value written to port 0
extern uint8_t keyp;                                 // keyboard row counter, 0 to 9
extern std::atomic<uint8_t> keym[key_rows];          // key matrix, bit set while held
extern int tape_led;                                 // bit 4 of port 0: drive LED, gates serial input
extern FILE *serial_in;                              // the -i file, or null
extern int serial_input_available;                   // 0 once serial_in has hit its end

// ---- the serial output file (serialout.cpp) ----
enum { serial_out_ready, serial_out_unavailable, serial_out_in_use };  // what open_serial_out found
extern int serial_out_fd;                            // "serialout.txt", or -1 before start-up
int open_serial_out();                               // create and lock "serialout.txt", content kept
void start_serial_out();                             // empty it (a -i of it reads a copy); flush at exit
void serial_put(uint8_t value);                      // one byte sent on port 1, either thread
void serial_flush();                                 // every byte sent so far to the file
void serial_flush_if_due();                          // the same, when the last flush is 200 ms old
void serial_report_failure(bool as_message);         // a failed write, once: a message or stderr

// ---- the quit request (quit.cpp) ----
extern std::atomic<int> quit_requested;              // a signal or the window closed: every wait ends
void install_signal_handlers();                      // SIGTERM/SIGINT/SIGHUP end it like closing the window
bool quit_pending();                                 // quit_requested, looking for a closed window first
void end_if_quit_requested();                        // start-up: exit 0 if quit_pending
// Supplied by the program, which owns the window: on the main thread, sets
// quit_requested if the window has been closed. Harnesses without a window
// supply one that does nothing.
void look_for_window_close();

// ---- keyboard mapping (keyboard.cpp) ----
extern std::atomic<int> reset;                       // backslash asks, sim_delay consumes
void handle_key(int type, int sym);                  // one SDL key-down/key-up event
void screen_dump();                                  // write video memory to "screendump"

// ---- the machine at power-on (power_on.cpp) ----
void clear_machine();                                // every piece above back to its start-up state

// ---- display (display.cpp) ----
struct SDL_Surface;
struct font_desc {                                   // a font as the drawing routines take it
  SDL_Surface *surface;                              // glyph strip in the display's format
  int w, h;                                          // cell size drawn: 8 x 15
  int stride;                                        // strip rows from one glyph to the next: 16
};
extern SDL_Surface *screen;                          // the 384 x 240, 8-bit window surface
extern font_desc nascom_font;                        // the font strip, set up by mysetup
int mysetup();                                       // SDL video, window and font; 0 on success
void RenderItem(const font_desc *font, int index, int x, int y);  // one cell at (x, y), no update
void redraw_if_changed(int32_t &last_drawn);         // redraw all cells if the counter moved

// ---- event loop and processor thread (machine.cpp) ----
bool serve_window(int32_t &last_drawn);              // the pending events, then a redraw; false once it is to close
void mainloop();                                     // events and redraws until the window closes
void start_processor();                              // start the processor thread, kept out of SDL at exit
int simulate(void *data);                            // the processor thread
int sim_delay();                                     // core callback every 900 instructions

// ---- the web page only (web.cpp) ----
void pace_in_page();                                 // sim_delay's pause: holds 900 instructions a ms, serves the page
SDL_Surface *page_font_strip();                      // the font strip as 32-bit pixels, the only kind the page draws

// ---- start-up (startup.cpp) ----
extern const char *monitor;                          // first image, "nassys3.nal" unless -m
extern const char *progname;                         // argv[0], for the usage text
extern "C" int SDL_main(int argc, char **argv);      // the program, with the C linkage SDL's start-up layer calls
