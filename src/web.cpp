// The machine in a web page: what differs when Emscripten builds the program
// for a browser. Everything else (memory, ports, keyboard mapping, display,
// start-up) is the same code as in the window.
//
//   page thread:  SDL_main -> start_processor -> simz80 ... sim_delay
//                                                  |  every 900 instructions
//                                                  v
//                               pause_processor: ahead of the clock?
//                               serve the window, sleep (the browser runs)
//                                                  |
//                               page.sleep (page.js): the page's timer, or
//                               a worker's while hidden (never throttled)
//
// A page has one thread for the program, and the processor never returns
// from simz80 until HALT. Asyncify lets sim_delay sleep inside it: the
// browser gets the thread back, handles keys and timers, and the processor
// carries on where it was. The functions marked EMSCRIPTEN_KEEPALIVE are
// called by the page's script (web/page.js) while the program sleeps: the
// serial input, images and the machine's state (saved and restored there,
// inside the core's callback), Pause and Reset.
#include "ostrel.h"
#include "font.h"
#include "msgbox.h"
#include "simz80.h"
#include "tapes.h"

#include <SDL.h>
#include <emscripten.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Slices of 900 instructions are one millisecond of machine time each. The
// processor runs a burst of them, then the page is served and sleeps until
// the clock has caught up with the machine: one wake-up and one look at the
// clock a burst. A burst is as long as a turn of the window's event loop.
static const double burst_ms = 33;
// Behind the clock (a browser that let a sleep last longer than asked, a
// busy page), bursts follow each other with no sleep, each still serving the
// page, until the machine has caught up. Beyond this much (a computer woken
// from sleep) the missed time is given up rather than raced through.
static const double most_behind_ms = 60000;

static double clock_start;   // emscripten_get_now() when machine time was 0
static double machine_ms;    // slices run
static double burst_end;     // machine time when the clock is next read
static int32_t last_drawn;   // the screen counter the page shows
static bool paused;          // the page's Pause: the machine waits, the page is served
static bool in_pace;         // inside the core's callback: the register file is current

// The sleep goes to the page's timer (page.js, page.sleep), and while the
// page is hidden to a dedicated worker's: the browser throttles the timers of
// a hidden tab to one wake-up a second or less, but not a worker's, nor the
// messages it sends.
EM_ASYNC_JS(void, page_sleep, (double ms), {
  await new Promise(function (wake) { page.sleep(ms, wake); });
});

extern "C" int ostrel_save_state(const char *path);
extern "C" void ostrel_stop_serial_input();

// At the machine's end (Escape), its last state for the page's Restart.
static void save_at_exit() { ostrel_save_state("/state-at-exit"); }

static bool key_in_use() {
  if (keys_waiting()) return true;
  for (auto &row : keym)
    if (row.load(std::memory_order_relaxed)) return true;
  return false;
}

void pause_processor() {
  machine_ms += 1;
  if (machine_ms < burst_end) return;
  in_pace = true;
  // After a pause the clock restarts from now: the paused time is not caught up.
  bool resync = burst_end == 0;
  while (paused) {
    if (!serve_window(last_drawn)) exit(0);
    page_sleep(burst_ms);
    resync = true;
  }
  double now = emscripten_get_now();
  if (resync) clock_start = now - machine_ms;
  double ahead = machine_ms - (now - clock_start);
  // While a key is held or on its way, the person times the machine: raced
  // through, missed time would stretch a key held 100 ms into one that
  // repeats. The machine then drops all it is behind and keeps to the clock.
  double most_behind = ahead < 0 && key_in_use() ? 0 : most_behind_ms;
  if (ahead < -most_behind) {
    clock_start = now - machine_ms - most_behind;
    ahead = -most_behind;
  }
  if (!serve_window(last_drawn)) exit(0);
  burst_end = machine_ms + burst_ms;
  // Behind the clock the sleep is 0 ms: the page still gets its turn.
  page_sleep(ahead > 0 ? ahead : 0);
  in_pace = false;
}

// A page's SDL keeps every surface as a 32-bit canvas and reads no 1-bit
// pixels: the strip comes in that form.
SDL_Surface *make_font_strip() {
  // RGBA bytes, every pixel opaque, so that a cell drawn over another hides it.
  static uint8_t pixels[sizeof nascom_font_raw][cell_width][4];
  for (unsigned y = 0; y < sizeof nascom_font_raw; y++)
    for (int x = 0; x < cell_width; x++) {
      bool lit = (nascom_font_raw[y] >> (7 - x)) & 1;
      uint8_t *p = pixels[y][x];
      p[0] = 0, p[1] = lit ? 255 : 0, p[2] = 0, p[3] = 255;
    }
  return SDL_CreateRGBSurfaceFrom(pixels, cell_width, sizeof nascom_font_raw, 32, sizeof pixels[0],
                                  0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000);
}

// A page always has its canvas.
const char *display_unusable() { return nullptr; }

// The processor runs on the page's thread until HALT, and the window is
// served between its slices (pause_processor). Nothing else runs at exit.
void start_processor() {
  processor_state.store(processor_running);
  atexit(save_at_exit);
  run_processor();
}

// A page has no box of its own to show: the text goes to the console.
void message_box(const char *text, int) {
  size_t n = strlen(text);
  fputs(text, stderr);
  if (n == 0 || text[n - 1] != '\n') fputc('\n', stderr);
  fflush(stderr);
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
  if (!serial_input_opened(f, path)) {
    fclose(f);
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

// The page's Pause (nonzero) and Resume (0). Resumed, the machine goes on
// from the clock's now: the paused time is not caught up.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_pause(int on) { paused = on != 0; }

// "screendump" written now, as the End key does, for the download.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_screen_dump() { screen_dump(); }

// ---- the machine's state, for the page's save and restore ----
// The page saves between two bursts, inside the core's callback, where the
// register file is current, and a restore there is what the run goes on
// with. A state file:
//
//   "Ostrel machine 1\n"
//   registers, little-endian 16-bit words: AF AF' BC DE HL BC' DE' HL' IR IX
//     IY SP PC IFF, then the selectors af_sel and regs_sel (one byte each)
//   ports: port 0's latch, the keyboard row, the tape LED, whether serial
//     input is left (one byte each), the serial input's offset (4 bytes)
//   memory: 65536 bytes
//
// The files (serial output, tapes, serial input) travel beside it in the
// page's state (page.js), which also names the serial input.
static const char state_magic[] = "Ostrel machine 1\n";
static uint16_t *state_words[] = {&af[0], &af[1], &regs[0].bc, &regs[0].de, &regs[0].hl, &regs[1].bc,
                                  &regs[1].de, &regs[1].hl, &ir, &ix, &iy, &sp, &pc, &IFF};
static const size_t state_registers = sizeof state_words / sizeof *state_words * 2 + 2, state_ports = 4 + 4;
static const size_t state_size = sizeof state_magic - 1 + state_registers + state_ports + 65536;

// The machine into `path`: 1 when written, 0 on failure, 2 when the register
// file is not current (the processor has halted, or runs).
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_save_state(const char *path) {
  if (!in_pace) return 2;
  static uint8_t out[state_size];
  uint8_t *p = out;
  memcpy(p, state_magic, sizeof state_magic - 1);
  p += sizeof state_magic - 1;
  for (uint16_t *w : state_words) *p++ = *w & 0xFF, *p++ = *w >> 8;
  *p++ = uint8_t(af_sel), *p++ = uint8_t(regs_sel);
  *p++ = port0, *p++ = keyp, *p++ = uint8_t(tape_led), *p++ = uint8_t(serial_input_available);
  long at = serial_in ? ftell(serial_in) : 0;
  if (at < 0) at = 0;
  for (int i = 0; i < 4; i++) *p++ = uint8_t(at >> (8 * i));
  for (unsigned a = 0; a < 65536; a++) *p++ = ram_get(a);
  FILE *f = fopen(path, "wb");
  if (!f) return 0;
  bool ok = fwrite(out, 1, state_size, f) == state_size;
  return fclose(f) == 0 && ok ? 1 : 0;
}

// The machine from `path`, and the serial input from `input` (null: none),
// read on from where the state left it. 1 when restored, 0 when the file is
// no machine state (nothing changed), 2 when the register file is not
// current (nothing changed).
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_restore_state(const char *path, const char *input) {
  if (!in_pace) return 2;
  static uint8_t in[state_size + 1];
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  size_t got = fread(in, 1, sizeof in, f);
  fclose(f);
  if (got != state_size || memcmp(in, state_magic, sizeof state_magic - 1) != 0) return 0;
  const uint8_t *p = in + sizeof state_magic - 1;
  for (uint16_t *w : state_words) *w = uint16_t(p[0] | p[1] << 8), p += 2;
  af_sel = p[0] & 1, regs_sel = p[1] & 1;
  p += 2;
  port0 = p[0], keyp = p[1] < key_rows ? p[1] : 0, tape_led = p[2] != 0;
  int input_left = p[3] != 0;
  long at = long(p[4]) | long(p[5]) << 8 | long(p[6]) << 16 | long(p[7]) << 24;
  p += 8;
  for (unsigned a = 0; a < 65536; a++) ram_set(a, p[a]);
  // The recorder follows the drive LED as the restored machine has it: a
  // recording under way ends, or one begins.
  tape_led_changed(tape_led != 0);
  clear_keyboard();
  reset.store(0, std::memory_order_relaxed);
  ostrel_stop_serial_input();
  if (input && ostrel_serial_input(input)) serial_input_available = input_left && fseek(serial_in, at, SEEK_SET) == 0;
  framebuffer_generation.fetch_add(1, std::memory_order_relaxed);
  return 1;
}

// "serialout.txt" made the file at `path`: what the machine had sent when
// the state was saved. 0 if `path` cannot be read.
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_restore_serial_output(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return 0;
  serial_flush();
  if (!empty_file(serial_out_fd) || lseek(serial_out_fd, 0, SEEK_SET) != 0) {
    fclose(f);
    return 0;
  }
  char buf[4096];
  bool ok = true;
  for (size_t n; ok && (n = fread(buf, 1, sizeof buf, f)) > 0;) ok = write(serial_out_fd, buf, n) == ssize_t(n);
  fclose(f);
  return ok ? 1 : 0;
}

// ---- files the page takes while the machine runs ----

// The records of the image at `path` into memory, from byte `from` to the
// first line end at or past `from + size`: the bytes stored, or -1 when it
// cannot be opened. The page loads a large image in such parts, so that it is
// never held up long; ostrel_image_part_end() then tells where the next part
// begins, or -1 after the last. A part ends between lines, where the loader
// holds nothing half read, so the parts load exactly as the whole would.
static double image_part_end = -1;

extern "C" EMSCRIPTEN_KEEPALIVE double ostrel_load_image(const char *path, double from, double size) {
  image_part_end = -1;
  FILE *f = open_for_reading(path);
  if (!f) return -1;
  long long count = 0;
  if (fseek(f, long(from), SEEK_SET) == 0) {
    count = load_records(f, long(from + size));
    long at = ftell(f);
    if (fgetc(f) != EOF) image_part_end = double(at);
  }
  fclose(f);
  framebuffer_generation.fetch_add(1, std::memory_order_relaxed);
  return double(count);
}

extern "C" EMSCRIPTEN_KEEPALIVE double ostrel_image_part_end() { return image_part_end; }

// The page's Reset: what the backslash key asks for, a restart at 0.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_reset() { reset.store(1, std::memory_order_relaxed); }

// The page's Stop serial input: the tape ends here, as at the end of its file.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_stop_serial_input() {
  if (serial_in) fclose(serial_in);
  serial_in = nullptr;
  serial_input_available = 0;
}

// The screen-change counter, by which the page sees that something happened
// worth saving.
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_screen_generation() {
  return framebuffer_generation.load(std::memory_order_relaxed);
}

// Text typed as keystrokes through the key queue (the Paste button, Ctrl+V,
// "Type a file"). The page names the characters with no key itself, as
// characters rather than the bytes of their UTF-8.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_type_text(const char *text) { type_text(text); }

// The typing stops: what has not yet reached the machine is dropped.
extern "C" EMSCRIPTEN_KEEPALIVE void ostrel_stop_typing() { stop_typing(); }

// Key changes still on their way to the matrix; 0 once typing is done.
extern "C" EMSCRIPTEN_KEEPALIVE int ostrel_keys_waiting() { return (int)keys_waiting(); }
