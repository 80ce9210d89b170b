// The README's keyboard tables are the keyboard itself: made here from the
// host key table (keyboard_sdl.cpp) and the Nascom's decoding
// (nascom_character, which keyboard_rom_test.cpp holds to the monitor), they
// must appear in README.md as they are, and hold every printable character.
#include "machine_state.h"

#include <SDL.h>

#include <set>
#include <vector>

namespace {

struct pc_key { int sym; const char *label; };

// What the keys held in the matrix give, as a table cell.
std::string cell(std::set<int> &found) {
  int row = -1, bit = -1;
  for (int r = 1; r <= 8; r++)
    for (int b = 0; b <= 6; b++)
      if ((keym[r].load() >> b & 1) && !(r == 5 && b == 6)) row = r, bit = b;
  int c = nascom_character(row, bit, keym[0].load() & 0x10, keym[0].load() & 0x28, keym[5].load() & 0x40);
  switch (c) {
  case 0: return "";
  case ' ': found.insert(c); return "space";
  case 0x08: return "rub out";
  case 0x0D: return "Return";
  case 0x11: return "cursor left";
  case 0x12: return "cursor right";
  case 0x13: return "cursor up";
  case 0x14: return "cursor down";
  }
  found.insert(c);
  if (c < 32 || c > 126) return "";
  return ispunct(c) ? std::string("\\") + (char)c : std::string(1, (char)c);
}

// A table of these PC keys: the character each gives plain, with Shift and
// with Ctrl (only where Ctrl gives a character no other key has; the row
// only where there is one).
std::string table(const std::vector<pc_key> &keys, std::set<int> &found) {
  const std::string extras = "\\^_`|~";
  std::string head = "| PC key |", rule = "|---|", rows[3] = {"| plain |", "| Shift |", "| Ctrl |"};
  for (const pc_key &k : keys) {
    head += std::string(" ") + k.label + " |";
    rule += "---|";
    for (int m = 0; m < 3; m++) {
      int mod = m == 1 ? SDLK_LSHIFT : SDLK_LCTRL;
      if (m) handle_key(SDL_KEYDOWN, mod);
      handle_key(SDL_KEYDOWN, k.sym);
      scan_until_keys_settle();
      std::set<int> here;
      std::string c = cell(here);
      if (m == 2 && (here.empty() || extras.find((char)*here.begin()) == std::string::npos)) c = "";
      found.insert(here.begin(), here.end());
      rows[m] += (c.empty() ? std::string(" |") : " " + c + " |");
      handle_key(SDL_KEYUP, k.sym);
      if (m) handle_key(SDL_KEYUP, mod);
      scan_until_keys_settle();
    }
  }
  std::string out = head + "\n" + rule + "\n" + rows[0] + "\n" + rows[1] + "\n";
  if (rows[2].find_first_not_of("| ", 7) != std::string::npos) out += rows[2] + "\n";
  return out;
}

}  // namespace

TEST_F(machine_test, readme_keyboard_tables_are_the_keyboard) {
  std::set<int> found;
  std::vector<std::vector<pc_key>> rows = {
      {{'`', "\\`"}, {'1', "1"}, {'2', "2"}, {'3', "3"}, {'4', "4"}, {'5', "5"}, {'6', "6"}, {'7', "7"},
       {'8', "8"}, {'9', "9"}, {'0', "0"}, {'-', "\\-"}, {'=', "\\="}},
      {{'q', "Q"}, {'w', "W"}, {'e', "E"}, {'r', "R"}, {'t', "T"}, {'y', "Y"}, {'u', "U"}, {'i', "I"},
       {'o', "O"}, {'p', "P"}, {'[', "\\["}, {']', "\\]"}},
      {{'a', "A"}, {'s', "S"}, {'d', "D"}, {'f', "F"}, {'g', "G"}, {'h', "H"}, {'j', "J"}, {'k', "K"},
       {'l', "L"}, {';', "\\;"}, {'\'', "\\'"}},
      {{'z', "Z"}, {'x', "X"}, {'c', "C"}, {'v', "V"}, {'b', "B"}, {'n', "N"}, {'m', "M"}, {',', "\\,"},
       {'.', "\\."}, {'/', "\\/"}},
      {{' ', "Space"}, {SDLK_RETURN, "Return"}, {SDLK_BACKSPACE, "Backspace"}, {SDLK_KP_ENTER, "keypad Enter"},
       {SDLK_LEFT, "Left"}, {SDLK_UP, "Up"}, {SDLK_RIGHT, "Right"}, {SDLK_DOWN, "Down"}},
  };
  std::string tables;
  for (const auto &r : rows) tables += table(r, found) + "\n";
  std::string readme = read_file(OSTREL_SOURCE_DIR "/README.md");
  EXPECT_NE(readme.find(tables), std::string::npos) << "README.md should hold these tables:\n" << tables;
  for (int c = 32; c < 127; c++) EXPECT_TRUE(found.count(c)) << "no key in the tables gives '" << (char)c << "'";
}
