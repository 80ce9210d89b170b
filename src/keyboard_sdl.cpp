// The host's keys: SDL key events into matrix positions, and the keys that
// act on the emulator. Runs on the main thread, called by the event loop.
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
// A blank is a matrix position no host key reaches. Two host keys with no
// place on the Nascom go by the character they carry: = (+ with Shift) and
// ` (~ with Shift) are typed with the Nascom keys that give it (keyboard.cpp).
// Escape, backslash and End act on the emulator: Escape ends the program,
// backslash asks for a reset (the only writer of `reset`), End writes
// "screendump".
#include "ostrel.h"
#include "msgbox.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>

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

// The host keys typed by their character: unshifted, shifted.
struct character_key { int sym; char plain, shifted; };
const character_key character_keys[] = {{SDLK_EQUALS, '=', '+'}, {SDLK_BACKQUOTE, '`', '~'}};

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
  for (const character_key &k : character_keys)
    if (k.sym == sym) {
      key_char(sym, shift_held() ? k.shifted : k.plain, down);
      return;
    }
  if (sym >= 0 && sym <= 127) {
    int c = toupper(sym);
    for (int row = 0; row < 9; row++)
      for (int i = 7; i >= 0; i--)
        if (kbd_translation[row][i] == c) {
          key_change(row, (uint8_t)(0x80 >> i), down);
          return;
        }
    return;
  }
  for (const special_key &k : special_keys)
    if (k.sym == sym) {
      key_change(k.row, k.mask, down);
      return;
    }
  if (sym == SDLK_END) screen_dump();
}
