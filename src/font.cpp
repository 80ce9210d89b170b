// Placeholder: the glyphs are being drawn.
#include "font.h"
const uint8_t nascom_font_raw[4096] = {};
