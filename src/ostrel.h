// Ostrel, a Nascom 2 emulator: the machine shell.
//
// Everything of the Nascom 2 outside the Z80 lives here. Two layers:
//
//   the machine (no SDL): memory and its write rules, the file reader, the
//                         image loader, the ports, the serial output file,
//                         the quit request, the key queue
//   the program (SDL):    the display, the host's keys, the event loop
//                         and the processor thread, start-up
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
#include <string>

#include "nascom_map.h"
#include "z80_bus.h"

// ---- memory (memory.cpp): ram, ram_get, ram_set and slow_write from z80_bus.h ----
extern std::atomic<int32_t> framebuffer_generation;  // moves on every counted screen write
// Write `size` bytes of ram from `first` into a new file `path`; false on any failure.
bool write_ram_to_file(const char *path, unsigned first, unsigned size);

// ---- the host's files (files_posix.cpp, files_win32.cpp) ----
FILE *open_for_reading(const char *path);            // fopen "r", refusing folders; null on failure
int open_serial_out_file(const char *name, int &fd); // open_serial_out's work: a serial_out_... value
bool same_file(FILE *f, int fd);                     // the two are one file on disk
bool is_regular_file(int fd);                        // not a FIFO, device or folder
bool empty_file(int fd);                             // cut to 0 bytes; false (errno set) on failure
FILE *make_temp_file();                              // a new file, read and written, gone at exit
int file_descriptor(FILE *f);                        // the descriptor under a stream open_for_reading gave
// The tapes folder (tapes.cpp): "tapes" made if need be and opened, never
// through a link, as a handle to create files in (-1, errno set, if not);
// a new file in it, never one that was there; the handle let go of.
int open_tapes_folder();
int create_in_folder(int folder, const char *name);
void close_folder(int folder);
int write_and_close(int fd, const void *data, size_t size);  // all of it, then closed: 0, or the errno
bool is_symbolic_link(const char *path);
struct tm;
void local_time(long long seconds, tm &out);          // a time_t as the local calendar time
// The file `path` in this folder replaced by these bytes, never through a
// link at the name; null on success, else why not.
const char *write_whole_file(const char *path, const void *data, size_t size);

// ---- image loader (loader.cpp) ----
void load_nascom(const char *path);                  // read one ".nal" image into ram; exits 1 if unopenable
long long load_records(FILE *f, long stop_after = -1); // records into ram, to the end or to the first
                                                      // line end at or past stop_after; bytes stored

// ---- ports (ports.cpp): in and out from z80_bus.h ----
extern uint8_t port0;                                // last value written to port 0
extern uint8_t keyp;                                 // keyboard row counter, 0 to 9
extern std::atomic<uint8_t> keym[key_rows];          // key matrix, bit set while held
extern int tape_led;                                 // bit 4 of port 0: drive LED, gates serial input
extern FILE *serial_in;                              // the -i file, or null
extern int serial_input_available;                   // 0 once serial_in has hit its end

// ---- the serial input (serialin.cpp) ----
int serial_input_byte();                             // port 1's next byte of serial_in, 0xFF at its end
void restart_serial_input();                         // a new serial_in starts: nothing read of it yet

// ---- the serial output file (serialout.cpp) ----
// What open_serial_out found; linked: a symbolic link to a regular file, or to nothing.
enum { serial_out_ready, serial_out_unavailable, serial_out_in_use, serial_out_linked };
extern int serial_out_fd;                            // "serialout.txt", or -1 before start-up
int open_serial_out();                               // create and lock "serialout.txt", content kept
void start_serial_out();                             // empty it (a -i of it reads a copy); flush at exit
void serial_put(uint8_t value);                      // one byte sent on port 1, either thread
void serial_flush();                                 // every byte sent so far to the file
void serial_flush_if_due();                          // the same, when the last flush is 200 ms old
void serial_report_failure(bool as_message);         // a failed write, once: a message or stderr

// ---- the quit request (quit.cpp; the signals are process_posix.cpp's or process_win32.cpp's) ----
extern std::atomic<int> quit_requested;              // a signal or the window closed: every wait ends
void install_signal_handlers();                      // SIGTERM/SIGINT/SIGHUP end it like closing the window
void detach_this_thread();                           // nobody will wait for the calling thread
bool quit_pending();                                 // quit_requested, looking for a closed window first
void end_if_quit_requested();                        // start-up: exit 0 if quit_pending
// Supplied by the program, which owns the window: on the main thread, sets
// quit_requested if the window has been closed. Harnesses without a window
// supply one that does nothing.
void look_for_window_close();

// ---- the keyboard (keyboard.cpp): key changes queued for the matrix ----
extern std::atomic<int> reset;                       // backslash asks, sim_delay consumes
void key_change(int row, uint8_t mask, bool down);   // main thread: a matrix key goes down or up
void key_char(int id, int c, bool down);             // main thread: host key `id` types character c
bool shift_held();                                   // main thread: a Shift key is held
// Main thread: the text as keystrokes, after the keys before; lower case as
// capitals, line ends as Return. Returns the characters that have no key.
std::string type_text(const char *text);
void stop_typing();                                  // what type_text has not yet typed is dropped
size_t keys_waiting();                               // changes not yet in the matrix
int nascom_character(int row, int bit, bool shift, bool ctrl, bool graph);  // the monitor's decoding; 0: none
void key_scan_start();                               // processor: port 0 row counter back to row 0
void key_row_read(int row);                          // processor: port 0 read of this row
void key_slice();                                    // processor: 900 instructions have run
void clear_keyboard();                               // empty queue and matrix

// ---- the host's keys (keyboard_sdl.cpp, the SDL side) ----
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
// What differs between a desktop (desktop.cpp, display_x11.cpp or
// display_no_x11.cpp) and a page (web.cpp):
const char *display_unusable();                      // why SDL's driver shows nothing, or null
SDL_Surface *make_font_strip();                      // the font table as a surface SDL can blit from
void watch_display_connection();                     // a lost display ends the program

// ---- event loop and processor thread (event_loop.cpp; the processor's start and pause
//      are desktop.cpp's, or web.cpp's in a page) ----
enum { processor_stopped, processor_running, processor_asked_to_park, processor_parked };
extern std::atomic<int> processor_state;             // where the processor is, for the way out
extern bool halt_ends_program;                       // no window to close: a HALT ends the program
bool serve_window(int32_t &last_drawn);              // the pending events, then a redraw; false once it is to close
void mainloop();                                     // events and redraws until the window closes
void start_processor();                              // run the processor, kept out of SDL at exit
int run_processor();                                 // the processor until HALT: simz80, then the notice
int sim_delay();                                     // core callback every 900 instructions
void pause_processor();                              // sim_delay's pause: a thread's 1 ms, or the page's pace

// ---- start-up (startup.cpp) ----
extern const char *monitor;                          // first image, "nassys3.nal" unless -m
extern const char *progname;                         // argv[0], for the usage text
extern "C" int SDL_main(int argc, char **argv);      // the program, with the C linkage SDL's start-up layer calls
