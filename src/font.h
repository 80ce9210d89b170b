// The Nascom 2 character generator: 256 glyphs of 8 x 16 pixels.
#pragma once

#include <cstdint>

// Glyph g, row y (0-15) is byte 16*g + y; bit 7 is the leftmost pixel.
// Only rows 0-14 ever reach the screen.
extern const uint8_t nascom_font_raw[4096];
