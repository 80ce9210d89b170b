// The window picture: 16 rows of 48 cells from video memory, line 15 on top,
// drawn with the SDL dummy driver and compared pixel by pixel.
#include "machine_state.h"
#include "font.h"
#include "session.h"

#include <SDL.h>

// Lit or not, as the window shows pixel (x, y); fails on any colour but black and green.
static bool lit(int x, int y) {
  uint8_t p = ((uint8_t *)screen->pixels)[y * screen->pitch + x];
  SDL_Color c = screen->format->palette->colors[p];
  bool green = c.r == 0 && c.g == 255 && c.b == 0, black = c.r == 0 && c.g == 0 && c.b == 0;
  EXPECT_TRUE(green || black) << "pixel " << x << "," << y;
  return green;
}

// Video memory now, as a screen dump holds it.
static std::string video_memory() {
  std::string video;
  for (unsigned a = video_first; a <= video_last; a++) video += (char)ram_get(a);
  return video;
}

// Whether the window shows, pixel for pixel, video memory drawn with `font`.
static void expect_picture(const uint8_t *font) {
  std::vector<uint8_t> want = expected_screen(video_memory(), font);
  int wrong = 0;
  for (int y = 0; y < screen_height; y++)
    for (int x = 0; x < screen_width; x++)
      if (lit(x, y) != (want[y * screen_width + x] != 0) && ++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y;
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

// The map puts each window cell where the Nascom 2 has it: the top row is
// the last line of video memory, the others lines 0-14, columns 10-57.
TEST(nascom_map, window_cells_are_where_the_nascom_2_has_them) {
  EXPECT_EQ(video_cell(0, 0), 0x0BCAu);
  EXPECT_EQ(video_cell(0, 47), 0x0BF9u);
  EXPECT_EQ(video_cell(1, 0), 0x080Au);
  EXPECT_EQ(video_cell(1, 47), 0x0839u);
  EXPECT_EQ(video_cell(15, 0), 0x0B8Au);
  EXPECT_EQ(video_cell(15, 47), 0x0BB9u);
  EXPECT_EQ(screen_width, 384);
  EXPECT_EQ(screen_height, 240);
}

// A font of our own whose every row differs and whose row 15 is solid, so a
// picture that is off by a pixel, shows row 15 or leaves a gap cannot match.
TEST_F(display, layout_line_15_on_top_cells_touching_row_15_hidden) {
  static uint8_t probe[sizeof nascom_font_raw];
  for (int g = 0; g < 256; g++)
    for (int y = 0; y < glyph_rows; y++)
      probe[glyph_rows * g + y] = y == glyph_rows - 1 ? 0xFF : (uint8_t)(g * 37 + y * 11 + (g >> 3));
  SDL_Surface *strip = SDL_CreateRGBSurfaceFrom(probe, cell_width, sizeof probe, 1, 1, 0, 1, 0, 0);
  ASSERT_NE(strip, nullptr);
  font_desc real = nascom_font;
  nascom_font = {SDL_DisplayFormat(strip), cell_width, cell_height, glyph_rows};
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, (uint8_t)(a * 5 + (a >> 6)));
  int32_t last = 0;
  slow_write(video_cell(0, 0), 0x41);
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
  for (int y = 0; y < screen_height; y++)
    for (int x = 0; x < screen_width; x++) ASSERT_FALSE(lit(x, y));
  EXPECT_EQ(last, 0);
  slow_write(0x080B, 0x41);
  redraw_if_changed(last);
  expect_picture(nascom_font_raw);
  EXPECT_EQ(last, 1);
}

TEST_F(display, render_item_draws_one_cell_only) {
  RenderItem(&nascom_font, 0xFF, cell_width, cell_height);
  for (unsigned a = video_first; a <= video_last; a++) ram_set(a, 0x20);
  ram_set(0x080B, 0xFF);  // what display row 1, column 1 shows
  // compare against a blank screen with 0xFF in that one cell
  std::vector<uint8_t> want = expected_screen(video_memory(), nascom_font_raw);
  for (int y = 0; y < screen_height; y++)
    for (int x = 0; x < screen_width; x++) {
      bool in_cell = x >= cell_width && x < 2 * cell_width && y >= cell_height && y < 2 * cell_height;
      ASSERT_EQ(lit(x, y), in_cell && want[y * screen_width + x]) << x << "," << y;
    }
}
