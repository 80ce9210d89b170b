// The display: the Nascom 2 screen, 16 rows of 48 characters, in a
// 384 x 240 window, green on black, drawn from video memory with the font.
//
//   video memory line L, column C at 0x0800 + 64*L + C (C 10-57 visible)
//
//   window row  0  <- line 15   0x0BCA-0x0BF9   (the top line is the last in memory)
//   window row  1  <- line 0    0x080A-0x0839
//   ...
//   window row 15  <- line 14   0x0B8A-0x0BB9
//
// Cells are 8 x 15 pixels and touch; row 15 of each 16-row glyph is never
// drawn. mysetup runs once at start-up; the event loop calls the redraw
// check on the main thread, which redraws everything when the processor's
// screen-change counter has moved.
#include "ostrel.h"
#include "font.h"
#include "msgbox.h"

#include <SDL.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#ifdef OSTREL_X11
#include <X11/Xlib.h>
#endif

SDL_Surface *screen;
font_desc nascom_font;
static SDL_Surface *font_strip;  // the 1-bit strip, kept for the life of the process

#ifdef OSTREL_X11
// Xlib's own handler for a lost display calls exit, whose SDL_Quit then
// waits on the dead connection for ever. End at once instead, with the
// serial output on disk, as for any display failure.
static int display_lost(Display *) {
  fprintf(stderr, "Lost the connection to the display\n");
  serial_flush();
  _exit(1);
}
#endif

#ifndef __EMSCRIPTEN__
static bool same_name(const char *a, const char *b) {
  for (; *a && tolower((unsigned char)*a) == tolower((unsigned char)*b); a++, b++) {
  }
  return *a == *b;
}

// With no display to open, SDL settles for a driver that draws nowhere; the
// machine would then run unseen and never end by itself. Those drivers are
// for headless use, and only when asked for by name. (A web page always has
// its canvas.)
static const char *no_display() {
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
#endif

int mysetup() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    message(MB_ICONERROR, "Unable to init SDL: %s\n", SDL_GetError());
    return 1;
  }
#ifndef __EMSCRIPTEN__
  if (const char *why = no_display()) {
    SDL_Quit();
    message(MB_ICONERROR, "Unable to init SDL: %s\n", why);
    return 1;
  }
#endif
  atexit(SDL_Quit);
  screen = SDL_SetVideoMode(384, 240, 8, SDL_SWSURFACE);
  if (!screen) {
    message(MB_ICONERROR, "Unable to set video: %s\n", SDL_GetError());
    return 1;
  }
#ifdef OSTREL_X11
  XSetIOErrorHandler(display_lost);
#endif
  SDL_WM_SetCaption("Nascom II", "Nascom II");
#ifdef __EMSCRIPTEN__
  // A page's SDL keeps every surface as a 32-bit canvas and reads no 1-bit
  // pixels: the strip comes in that form.
  font_strip = page_font_strip();
#else
  // The strip lies over the font table itself. With masks 0/1/0 SDL gives a
  // 1-bit surface the palette black, pure green.
  font_strip = SDL_CreateRGBSurfaceFrom((void *)nascom_font_raw, 8, 4096, 1, 1, 0, 1, 0, 0);
#endif
  nascom_font = {font_strip, 8, 15, 16};
  if (!font_strip) {
    message_box("Couldn't load the font", MB_ICONINFORMATION);
    return 1;
  }
  // Converted once, so every cell blit copies display-format pixels.
  nascom_font.surface = SDL_DisplayFormat(font_strip);
  return 0;
}

void RenderItem(const font_desc *font, int index, int x, int y) {
  SDL_Rect src = {0, (Sint16)(index * font->stride), (Uint16)font->w, (Uint16)font->h};
  SDL_Rect dst = {(Sint16)x, (Sint16)y, 0, 0};
  SDL_UpperBlit(font->surface, &src, screen, &dst);
}

void redraw_if_changed(int32_t &last_drawn) {
  int32_t g = framebuffer_generation.load(std::memory_order_relaxed);
  if (g == last_drawn) return;
  // Window row 0 shows the top line; rows 1-15 show lines 0-14.
  for (unsigned row = 0; row < video_lines; row++) {
    unsigned line = (row + video_top_line) % video_lines;
    unsigned start = video_first + video_line_bytes * line + video_first_column;
    for (unsigned col = 0; col < video_columns; col++)
      RenderItem(&nascom_font, ram_get(start + col), 8 * col, 15 * row);
  }
  SDL_UpdateRect(screen, 0, 0, screen->w, screen->h);
  last_drawn = g;
}
