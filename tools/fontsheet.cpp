// fontsheet: draw all 256 glyphs of the character generator into a BMP file.
//
//   fontsheet [--scale N] [--grid] <output.bmp>
//
// The sheet is 16 x 16 cells, glyph 16 * row + column, each cell 8 x 15 pixels
// and touching its neighbours, green on black: the glyphs go through the same
// 1-bit strip and blit as in the emulator's window, so row 15 never shows and
// line-drawing pieces join as they do on screen. --scale N magnifies every
// pixel N times (1-16). --grid adds grey lines between the cells and the code
// digits along the top and left edges, which help reading but break the joins.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "font.h"
#include "nascom_map.h"

namespace {

int usage(const char *self) {
  fprintf(stderr, "usage: %s [--scale N] [--grid] <output.bmp>\n", self);
  return 2;
}

// Colours are mapped once per surface; the sheet is 32-bit so they are exact.
Uint32 rgb(SDL_Surface *s, int r, int g, int b) { return SDL_MapRGB(s->format, r, g, b); }

void fill(SDL_Surface *s, int x, int y, int w, int h, Uint32 colour) {
  SDL_Rect r = {Sint16(x), Sint16(y), Uint16(w), Uint16(h)};
  SDL_FillRect(s, &r, colour);
}

}  // namespace

int main(int argc, char **argv) {
  int scale = 1;
  bool grid = false;
  const char *out = nullptr;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--grid") == 0) {
      grid = true;
    } else if (strcmp(argv[i], "--scale") == 0 && i + 1 < argc) {
      char *end;
      long n = strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 1 || n > 16) {
        fprintf(stderr, "fontsheet: the scale must be a whole number from 1 to 16\n");
        return 2;
      }
      scale = int(n);
    } else if (argv[i][0] == '-' || out) {
      return usage(argv[0]);
    } else {
      out = argv[i];
    }
  }
  if (!out) return usage(argv[0]);

  if (SDL_Init(0) < 0) {
    fprintf(stderr, "fontsheet: cannot start SDL: %s\n", SDL_GetError());
    return 1;
  }
  atexit(SDL_Quit);

  // The strip exactly as the display builds it: pixel 0 black, pixel 1 pure green.
  SDL_Surface *strip = SDL_CreateRGBSurfaceFrom(const_cast<uint8_t *>(nascom_font_raw), cell_width,
                                                sizeof nascom_font_raw, 1, 1, 0, 1, 0, 0);
  SDL_Surface *sheet = SDL_CreateRGBSurface(SDL_SWSURFACE, 16 * cell_width, 16 * cell_height, 32, 0xFF0000,
                                            0x00FF00, 0x0000FF, 0);
  if (!strip || !sheet) {
    fprintf(stderr, "fontsheet: cannot create the surfaces: %s\n", SDL_GetError());
    return 1;
  }
  for (int g = 0; g < 256; g++) {
    SDL_Rect from = {0, Sint16(g * glyph_rows), cell_width, cell_height};
    SDL_Rect to = {Sint16(g % 16 * cell_width), Sint16(g / 16 * cell_height), 0, 0};
    SDL_BlitSurface(strip, &from, sheet, &to);
  }

  SDL_Surface *result = sheet;
  if (scale > 1 || grid) {
    // With a grid, each cell sits one pixel further on and one cell of margin
    // carries the labels.
    int gap = grid ? 1 : 0;
    int pitch_x = cell_width * scale + gap, pitch_y = cell_height * scale + gap;
    int left = grid ? pitch_x : 0, top = grid ? pitch_y : 0;
    result = SDL_CreateRGBSurface(SDL_SWSURFACE, left + 16 * pitch_x + gap, top + 16 * pitch_y + gap,
                                  32, 0xFF0000, 0x00FF00, 0x0000FF, 0);
    if (!result) {
      fprintf(stderr, "fontsheet: cannot create the surfaces: %s\n", SDL_GetError());
      return 1;
    }
    Uint32 black = rgb(result, 0, 0, 0), green = rgb(result, 0, 255, 0);
    Uint32 grey = rgb(result, 96, 96, 96), label = rgb(result, 160, 160, 160);
    fill(result, 0, 0, result->w, result->h, grid ? grey : black);
    SDL_LockSurface(sheet);
    for (int g = 0; g < 256; g++) {
      int cx = left + gap + g % 16 * pitch_x, cy = top + gap + g / 16 * pitch_y;
      fill(result, cx, cy, cell_width * scale, cell_height * scale, black);
      for (int y = 0; y < cell_height; y++)
        for (int x = 0; x < cell_width; x++) {
          const Uint8 *row = static_cast<const Uint8 *>(sheet->pixels) +
                             (g / 16 * cell_height + y) * sheet->pitch;
          Uint32 pixel;
          memcpy(&pixel, row + 4 * (g % 16 * cell_width + x), 4);
          if (pixel & 0x00FF00) fill(result, cx + x * scale, cy + y * scale, scale, scale, green);
        }
    }
    SDL_UnlockSurface(sheet);
    if (grid) {
      // The labels are the font's own hex digits, in grey so they stand apart.
      fill(result, 0, 0, left, result->h, black);
      fill(result, 0, 0, result->w, top, black);
      for (int i = 0; i < 16; i++) {
        int digit = "0123456789ABCDEF"[i];
        for (int y = 0; y < cell_height; y++)
          for (int x = 0; x < cell_width; x++) {
            if (!(nascom_font_raw[16 * digit + y] & (0x80 >> x))) continue;
            fill(result, left + gap + i * pitch_x + x * scale, y * scale, scale, scale, label);
            fill(result, x * scale, top + gap + i * pitch_y + y * scale, scale, scale, label);
          }
      }
    }
  }

  int status = 0;
  if (SDL_SaveBMP(result, out) < 0) {
    fprintf(stderr, "fontsheet: cannot write %s: %s\n", out, SDL_GetError());
    status = 1;
  }
  if (result != sheet) SDL_FreeSurface(result);
  SDL_FreeSurface(sheet);
  SDL_FreeSurface(strip);
  return status;
}
