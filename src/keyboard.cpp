// The keyboard mapping: host key events into the Nascom 2 key matrix.
//
// Keys go by position. The unshifted host key code is looked up in the
// matrix picture below; the host's Shift, Ctrl, Alt and arrow keys are matrix
// keys of their own, and the Nascom software applies the shift itself.
//
//          bit 7   6     5     4     3   2   1   0
//   row 0              RCtrl Shift LCtrl
//   row 1         Up     T     X     F   5   B   H
//   row 2        Left    Y     Z     D   6   N   J
//   row 3        Down    U     S     E   7   M   K
//   row 4        Right   I     A     W   8   ,   L
//   row 5        Alt     O     Q     3   9   .   ;
//   row 6         [      P     1     2   0   /   '
//   row 7         ]      R   space   C   4   V   G
//   row 8       KPEnter                  -  Ret  BS
//
// A blank is a matrix position no host key reaches.
// Escape, backslash and End act on the emulator. Runs on the main thread,
// called by the event loop; the only writer of keym and of the reset request.
// Only SDL's key codes are used here, never SDL itself.
#include "ostrel.h"
#include "msgbox.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

std::atomic<int> reset;

namespace {

// Bit 7 first. 'x' is a position no host key reaches, 'z' one that a special
// key serves; both are lower case and so never equal an upper-cased key code.
const char *const kbd_translation[9] = {
    "xxzzzxxx", "xzTXF5BH", "xzYZD6NJ", "xzUSE7MK", "xzIAW8,L",
    "xzOQ39.;", "x[P120/'", "x]R C4VG", "xzxxx-\r\b",
};

struct special_key { int sym, row; uint8_t mask; };

// The host keys that stand for matrix keys without a character of their own.
const special_key special_keys[] = {
    {SDLK_RSHIFT, 0, 0x10}, {SDLK_LSHIFT, 0, 0x10}, {SDLK_RCTRL, 0, 0x20}, {SDLK_LCTRL, 0, 0x08},
    {SDLK_UP, 1, 0x40},     {SDLK_LEFT, 2, 0x40},   {SDLK_DOWN, 3, 0x40},  {SDLK_RIGHT, 4, 0x40},
    {SDLK_RALT, 5, 0x40},   {SDLK_LALT, 5, 0x40},   {SDLK_RMETA, 5, 0x40}, {SDLK_LMETA, 5, 0x40},
    {SDLK_KP_ENTER, 8, 0x40},
};

// Keys held twice (both Shifts) share one bit, so releasing either clears it.
void set_key(int row, uint8_t mask, bool down) {
  uint8_t v = keym[row].load(std::memory_order_relaxed);
  keym[row].store(down ? v | mask : v & ~mask, std::memory_order_relaxed);
}

}  // namespace

void screen_dump() {
  if (!write_ram_to_file("screendump", video_first, video_size))
    fprintf(stderr, "Error writing screendump\n");
  else if (verbose)
    message_box("Screen dumped", MB_ICONINFORMATION);
}

void handle_key(int type, int sym) {
  bool down = type == SDL_KEYDOWN;
  if (sym == SDLK_BACKSLASH && down) {
    reset.store(1, std::memory_order_relaxed);
    return;
  }
  if (sym == SDLK_ESCAPE) exit(0);
  if (sym >= 0 && sym <= 127) {
    int c = toupper(sym);
    for (int row = 0; row < 9; row++)
      for (int i = 7; i >= 0; i--)
        if (kbd_translation[row][i] == c) {
          set_key(row, (uint8_t)(0x80 >> i), down);
          return;
        }
    return;
  }
  for (const special_key &k : special_keys)
    if (k.sym == sym) {
      set_key(k.row, k.mask, down);
      return;
    }
  if (sym == SDLK_END) screen_dump();
}
