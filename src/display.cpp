// The display: the Nascom 2 screen, 16 rows of 48 characters, in a
// 384 x 240 window, green on black, drawn from video memory with the font.
// Which video memory cell each window cell shows, and the cell size, are in
// nascom_map.h (video_cell, cell_width, cell_height).
//
// Cells touch; row 15 of each 16-row glyph is never drawn. mysetup runs once
// at start-up; the event loop calls the redraw check on the main thread,
// which redraws everything when the processor's screen-change counter has
// moved. What a desktop and a page do differently (the font strip's format,
// the headless drivers) is theirs (desktop.cpp, web.cpp).
#include "ostrel.h"
#include "msgbox.h"

#include <SDL.h>

#include <cstdlib>

SDL_Surface *screen;
font_desc nascom_font;
static SDL_Surface *font_strip;  // the 1-bit strip, kept for the life of the process

int mysetup() {
  if (SDL_Init(SDL_INIT_VIDEO) < 0) {
    message(MB_ICONERROR, "Unable to init SDL: %s\n", SDL_GetError());
    return 1;
  }
  if (const char *why = display_unusable()) {
    SDL_Quit();
    message(MB_ICONERROR, "Unable to init SDL: %s\n", why);
    return 1;
  }
  atexit(SDL_Quit);
  screen = SDL_SetVideoMode(screen_width, screen_height, 8, SDL_SWSURFACE);
  if (!screen) {
    message(MB_ICONERROR, "Unable to set video: %s\n", SDL_GetError());
    return 1;
  }
  watch_display_connection();
  SDL_WM_SetCaption("Nascom II", "Nascom II");
  font_strip = make_font_strip();
  nascom_font = {font_strip, cell_width, cell_height, glyph_rows};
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
  for (unsigned row = 0; row < video_lines; row++)
    for (unsigned col = 0; col < video_columns; col++)
      RenderItem(&nascom_font, ram_get(video_cell(row, col)), cell_width * col, cell_height * row);
  SDL_UpdateRect(screen, 0, 0, screen->w, screen->h);
  last_drawn = g;
}
