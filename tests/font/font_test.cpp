// The glyph rules of the character generator: the rows the machine's software
// relies on, the shape of the ASCII set and the computed block graphics.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>

#include "font.h"

namespace {

const uint8_t *glyph(int code) { return nascom_font_raw + 16 * code; }

bool lit(int code, int x, int y) { return glyph(code)[y] & (0x80 >> x); }

// Lowest and highest row holding a lit pixel, or -1 -1 for a blank glyph.
std::pair<int, int> row_span(int code) {
  int first = -1, last = -1;
  for (int y = 0; y < 16; y++)
    if (glyph(code)[y]) {
      if (first < 0) first = y;
      last = y;
    }
  return {first, last};
}

struct fixed_glyph {
  int code;
  std::array<uint8_t, 16> rows;
};

const fixed_glyph fixed[] = {
    {0x00, {0x7F, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x41, 0x7F}},
    {0x20, {}},
    {0x41, {0x1C, 0x22, 0x41, 0x41, 0x7F, 0x41, 0x41, 0x41, 0x41}},
    {0x5F, {0, 0, 0, 0, 0, 0, 0, 0, 0x7F}},
    {0x67, {0, 0, 0, 0x3A, 0x46, 0x42, 0x42, 0x46, 0x3A, 0x02, 0x42, 0x3C}},
    {0x80, {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA,
            0x55, 0xAA}},
    {0xA0, {}},
    {0xC0, {}},
    {0xFF, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
            0xFF, 0xFF}},
};

TEST(font, fixed_glyphs_have_exactly_their_rows) {
  for (const fixed_glyph &f : fixed)
    for (int y = 0; y < 16; y++)
      EXPECT_EQ(glyph(f.code)[y], f.rows[y]) << std::hex << "glyph 0x" << f.code << std::dec
                                             << " row " << y;
}

// Glyph 0xC0 + n: bits 0-2 of n are the left half of the bands of rows 0-4,
// 5-9 and 10-15, bits 3-5 the right half.
TEST(font, block_graphics_follow_the_two_by_three_rule) {
  for (int n = 0; n < 64; n++)
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 8; x++) {
        int band = y >= 10 ? 2 : y / 5;
        int bit = (x < 4 ? 0 : 3) + band;
        EXPECT_EQ(lit(0xC0 + n, x, y), bool(n >> bit & 1))
            << "glyph 0x" << std::hex << 0xC0 + n << std::dec << " x " << x << " y " << y;
      }
}

TEST(font, ascii_uses_the_seven_column_matrix) {
  for (int c = 0x20; c <= 0x7F; c++)
    for (int y = 0; y < 16; y++)
      EXPECT_EQ(glyph(c)[y] & 0x80, 0) << "bit 7 lit in glyph 0x" << std::hex << c;
  for (int c = 0x21; c <= 0x7E; c++)
    EXPECT_NE(row_span(c).first, -1) << "printable glyph 0x" << std::hex << c << " is blank";
}

TEST(font, capitals_and_digits_stand_on_rows_zero_to_eight) {
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    auto [first, last] = row_span(c);
    EXPECT_EQ(first, 0) << c;
    EXPECT_EQ(last, 8) << c;
  }
}

// The body of the lower case sits on rows 3-8; only g j p q y reach down to
// row 11, and the letters without ascender or dot start at row 3.
TEST(font, lower_case_keeps_its_body_and_descenders) {
  const std::string descending = "gjpqy", short_letters = "acegmnopqrsuvwxyz";
  for (char c = 'a'; c <= 'z'; c++) {
    auto [first, last] = row_span(c);
    bool descends = descending.find(c) != std::string::npos;
    EXPECT_EQ(last, descends ? 11 : 8) << c;
    if (short_letters.find(c) != std::string::npos) EXPECT_EQ(first, 3) << c;
    else EXPECT_LT(first, 3) << c;
  }
}

// Every glyph must be told apart on screen, that is in rows 0-14; only the
// three blanks (space, 0xA0 and the empty block 0xC0) look alike.
TEST(font, no_two_glyphs_look_alike) {
  std::set<std::string> seen;
  for (int c = 0; c < 256; c++) {
    if (c == 0x20 || c == 0xA0 || c == 0xC0) continue;
    std::string shown(reinterpret_cast<const char *>(glyph(c)), 15);
    EXPECT_NE(shown, std::string(15, '\0')) << "glyph 0x" << std::hex << c << " is blank";
    EXPECT_TRUE(seen.insert(shown).second) << "glyph 0x" << std::hex << c << " repeats another";
  }
}

}  // namespace
