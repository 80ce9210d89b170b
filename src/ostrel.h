// Ostrel, a Nascom 2 emulator: the machine shell.
//
// Everything of the Nascom 2 outside the Z80 lives here: the 64 KiB memory
// and its write rules, the keyboard and serial ports, the key mapping, the
// display, start-up and the two threads. The core (simz80.h) reads and
// writes `ram` and calls slow_write, in and out; the rest is shell-internal
// but declared here so that the pieces of the shell and the tests meet.
//
// Values shared by the main thread and the processor thread are relaxed
// atomics: each has one writing side and readers tolerate stale values.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

// ---- memory (memory.cpp) ----
extern std::atomic<uint8_t> ram[65536];              // the whole address space, 0 at start
extern std::atomic<int32_t> framebuffer_generation;  // moves on every counted screen write

// Plain relaxed accessors: on the hosts we build for these are ordinary moves.
inline uint8_t ram_get(unsigned addr) { return ram[addr & 0xFFFF].load(std::memory_order_relaxed); }
inline void ram_set(unsigned addr, uint8_t v) { ram[addr & 0xFFFF].store(v, std::memory_order_relaxed); }

void slow_write(unsigned addr, uint8_t value);       // guarded processor store: ROM refused, screen counted

// ---- image loader (loader.cpp) ----
void load_nascom(const char *path);                  // read one ".nal" image into ram; exits 1 if unopenable
long long load_records(FILE *f);                     // the records of an open image into ram; bytes stored
FILE *open_for_reading(const char *path);            // fopen "r", refusing folders; null on failure

// ---- ports (ports.cpp) ----
extern uint8_t port0;                                // last value written to port 0
extern uint8_t keyp;                                 // keyboard row counter, 0 to 9
extern std::atomic<uint8_t> keym[10];                // key matrix, bit set while held
extern int tape_led;                                 // bit 4 of port 0: drive LED, gates serial input
extern FILE *serial_out;                             // "serialout.txt"
extern FILE *serial_in;                              // the -i file, or null
extern int serial_input_available;                   // 0 once serial_in has hit its end
int in(int port);                                    // processor IN
void out(int port, uint8_t value);                   // processor OUT

// ---- keyboard mapping (keyboard.cpp) ----
extern const char *const kbd_translation[9];         // matrix rows 0-8 as 8-character strings, bit 7 first
void handle_key(int type, int sym);                  // one SDL key-down/key-up event
void screen_dump();                                  // write video memory to "screendump"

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
extern std::atomic<int> reset;                       // backslash asks, sim_delay consumes
extern std::atomic<int> quit_requested;              // SIGTERM/SIGINT seen; mainloop returns
struct SDL_Thread;
extern SDL_Thread *processor_thread;                 // the processor thread, never waited for
void install_signal_handlers();                      // SIGTERM/SIGINT end the program like closing the window
bool serve_window(int32_t &last_drawn);              // the pending events, then a redraw; false once it is to close
void mainloop();                                     // events and redraws until the window closes
void start_processor();                              // start the processor thread, kept out of SDL at exit
int simulate(void *data);                            // the processor thread
int sim_delay();                                     // core callback every 900 instructions

// ---- the web page only (web.cpp) ----
void pace_in_page();                                 // sim_delay's pause: holds 900 instructions a ms, serves the page
SDL_Surface *page_font_strip();                      // the font strip as 32-bit pixels, the only kind the page draws

// ---- start-up and messages (startup.cpp) ----
extern int verbose;                                  // -v
extern const char *monitor;                          // first image, "nassys3.nal" unless -m
extern const char *progname;                         // argv[0], for the usage text
extern char msg[4096];                               // formatted message text
void message(int icon, const char *fmt, ...);        // format into msg and show it (icon as msgbox.h)
extern "C" int SDL_main(int argc, char **argv);      // the program, with the C linkage SDL's start-up layer calls
