// The window picture: 16 rows of 48 cells from video memory, line 15 on top,
// drawn with the SDL dummy driver and compared pixel by pixel.
#include "machine_state.h"
#include "font.h"

#include <SDL.h>

// Lit or not, as the window shows pixel (x, y); fails on any colour but black and green.
static bool lit(int x, int y) {
  uint8_t p = ((uint8_t *)screen->pixels)[y * screen->pitch + x];
  SDL_Color c = screen->format->palette->colors[p];
  bool green = c.r == 0 && c.g == 255 && c.b == 0, black = c.r == 0 && c.g == 0 && c.b == 0;
  EXPECT_TRUE(green || black) << "pixel " << x << "," << y;
  return green;
}

// The video memory byte shown in display row R, column C.
static uint8_t cell(int row, int col) {
  return ram_get(row == 0 ? 0x0BCA + col : 0x080A + 64 * (row - 1) + col);
}

// Whether the window shows, pixel for pixel, video memory drawn with `font`
// (16 rows a glyph, rows 0-14 drawn, cells touching).
static void expect_picture(const uint8_t *font) {
  int wrong = 0;
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 384; x++) {
      uint8_t glyph = cell(y / 15, x / 8);
      bool want = (font[16 * glyph + y % 15] >> (7 - x % 8)) & 1;
      if (lit(x, y) != want && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
    }
  EXPECT_EQ(wrong, 0);
}

class display : public machine_test {
protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(mysetup(), 0);
  }
  void SetUp() override {
    machine_test::SetUp();
    SDL_FillRect(screen, nullptr, 0);
  }
};

TEST_F(display, window_and_font_set_up) {
  EXPECT_EQ(screen->w, 384);
  EXPECT_EQ(screen->h, 240);
  EXPECT_EQ(screen->format->BitsPerPixel, 8);
  EXPECT_EQ(nascom_font.w, 8);
  EXPECT_EQ(nascom_font.h, 15);
  EXPECT_EQ(nascom_font.stride, 16);
  ASSERT_NE(nascom_font.surface, nullptr);
  EXPECT_EQ(nascom_font.surface->format->BitsPerPixel, 8);  // converted to the display's format
  char *title = nullptr;
  SDL_WM_GetCaption(&title, nullptr);
  EXPECT_STREQ(title, "Nascom II");
}

// A font of our own whose every row differs and whose row 15 is solid, so a
// picture that is off by a pixel, shows row 15 or leaves a gap cannot match.
TEST_F(display, layout_line_15_on_top_cells_touching_row_15_hidden) {
  static uint8_t probe[4096];
  for (int g = 0; g < 256; g++)
    for (int y = 0; y < 16; y++) probe[16 * g + y] = y == 15 ? 0xFF : (uint8_t)(g * 37 + y * 11 + (g >> 3));
  SDL_Surface *strip = SDL_CreateRGBSurfaceFrom(probe, 8, 4096, 1, 1, 0, 1, 0, 0);
  ASSERT_NE(strip, nullptr);
  font_desc real = nascom_font;
  nascom_font = {SDL_DisplayFormat(strip), 8, 15, 16};
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, (uint8_t)(a * 5 + (a >> 6)));
  int32_t last = 0;
  slow_write(0x0BCA, 0x41);
  redraw_if_changed(last);
  expect_picture(probe);
  EXPECT_EQ(last, 1);
  SDL_FreeSurface(nascom_font.surface);
  SDL_FreeSurface(strip);
  nascom_font = real;
}

TEST_F(display, every_glyph_drawn_from_the_font) {
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, (uint8_t)a);  // all 256 codes on screen
  int32_t last = 0;
  slow_write(0x0A0A, 0x20);
  redraw_if_changed(last);
  expect_picture(nascom_font_raw);
}

TEST_F(display, no_redraw_until_the_counter_moves) {
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, 0xFF);
  int32_t last = 0;
  slow_write(0x0800, 0x41);  // margin column: not counted
  slow_write(0x080A, 0x1F);  // control code: not counted
  redraw_if_changed(last);
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 384; x++) ASSERT_FALSE(lit(x, y));
  EXPECT_EQ(last, 0);
  slow_write(0x080B, 0x41);
  redraw_if_changed(last);
  expect_picture(nascom_font_raw);
  EXPECT_EQ(last, 1);
}

TEST_F(display, render_item_draws_one_cell_only) {
  RenderItem(&nascom_font, 0xFF, 8, 15);
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, 0x20);
  ram_set(0x080B, 0xFF);  // what display row 1, column 1 shows
  // compare against a blank screen with 0xFF in that one cell
  for (int y = 0; y < 240; y++)
    for (int x = 0; x < 384; x++) {
      bool in_cell = x >= 8 && x < 16 && y >= 15 && y < 30;
      bool want = in_cell && ((nascom_font_raw[16 * 0xFF + y - 15] >> (7 - x % 8)) & 1);
      ASSERT_EQ(lit(x, y), want) << x << "," << y;
    }
}
