// The font sheet tool: its picture is the glyphs exactly as the window draws
// them, and a bad command line writes nothing.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>

#include "font.h"

namespace {

// The arguments go through the shell unquoted, so spaces split them. Returns the exit code, or -1
// if the tool did not exit normally, such as on a signal.
int run(const std::string &args) {
  int status = std::system((std::string(FONTSHEET_BINARY) + " " + args + " 2>/dev/null").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Uint32 pixel(SDL_Surface *s, int x, int y) {
  // Rows are stepped by pitch, since a surface may pad them beyond width times pixel size.
  const Uint8 *p = static_cast<const Uint8 *>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  Uint32 v = 0;
  memcpy(&v, p, s->format->BytesPerPixel);
  return v;
}

TEST(font_sheet, shows_every_glyph_as_the_window_does) {
  std::string path = ::testing::TempDir() + "fontsheet_test.bmp";
  // A picture left by an earlier run must not pass for this one's.
  std::remove(path.c_str());
  ASSERT_EQ(run(path), 0);
  SDL_Surface *sheet = SDL_LoadBMP(path.c_str());
  ASSERT_NE(sheet, nullptr) << SDL_GetError();
  ASSERT_EQ(sheet->w, 128);
  ASSERT_EQ(sheet->h, 240);
  SDL_LockSurface(sheet);
  int wrong = 0;
  for (int g = 0; g < 256; g++)
    for (int y = 0; y < 15; y++)
      for (int x = 0; x < 8; x++) {
        Uint8 r, gr, b;
        // Sixteen glyphs per line, 15 rows each: glyph 65 starts at x 8, y 60. Row 15 of a glyph
        // is not in the sheet.
        SDL_GetRGB(pixel(sheet, g % 16 * 8 + x, g / 16 * 15 + y), sheet->format, &r, &gr, &b);
        bool on = nascom_font_raw[16 * g + y] & (0x80 >> x);
        if (r != 0 || b != 0 || gr != (on ? 255 : 0)) {
          // Only the first five mismatches are reported singly; the total is checked below.
          if (++wrong <= 5) ADD_FAILURE() << "glyph " << g << " x " << x << " y " << y;
        }
      }
  SDL_UnlockSurface(sheet);
  SDL_FreeSurface(sheet);
  EXPECT_EQ(wrong, 0);
  std::remove(path.c_str());
}

TEST(font_sheet, refuses_a_bad_command_line) {
  std::string out = ::testing::TempDir() + "fontsheet_bad.bmp";
  std::remove(out.c_str());
  for (std::string args : {"", "--scale", "--scale 0 ", "--scale 17 ", "--scale 2x ", "--frame ",
                           "other.bmp "})
    EXPECT_EQ(run(args + (args.empty() || args == "--scale" ? "" : out)), 2) << args;
  FILE *f = fopen(out.c_str(), "rb");
  EXPECT_EQ(f, nullptr) << "a refused command line wrote " << out;
  if (f) fclose(f);
}

}  // namespace
