// The monitor's own keyboard routine (KBD in roms/monitor_keyboard.asm)
// driven through the key queue: every key with every modifier gives what
// nascom_character says, and type_text types every printable character.
#include "machine_state.h"
#include "simz80.h"

#include <functional>

namespace {

constexpr uint16_t program = 0x0E00, loop = program + 6, results = 0x2000;
int idle_slices, slices_run;
int last_slices = 20;                          // run on after the queue is empty
std::function<void(int)> at_slice = [](int) {};  // changes made as the run goes

int slice() {
  key_slice();
  at_slice(++slices_run);
  // Once the queue is empty and the last change has been scanned a few
  // times, the loop becomes a HALT and the run ends.
  if (keys_waiting()) idle_slices = 0;
  else if (++idle_slices == last_slices) ram_set(loop, 0x76);
  return 0;
}

// The characters KBD returns while `keys` queues its key changes.
std::string monitor_reads(const std::function<void()> &keys) {
  clear_machine();
  clear_processor();
  load_nascom(OSTREL_MONITOR_IMAGE);
  // ld sp,0x0ff0; ld hl,results; loop: SCAL KBD; jr nc,loop; ld (hl),a; inc hl; jr loop
  const uint8_t code[] = {0x31, 0xF0, 0x0F, 0x21, results & 0xFF, results >> 8, 0xDF, 0x61, 0x30, 0xFC, 0x77, 0x23,
                          0x18, 0xF8};
  for (unsigned i = 0; i < sizeof code; i++) ram_set(program + i, code[i]);
  keys();
  idle_slices = slices_run = 0;
  simz80(program, 900, slice);
  std::string got;
  for (unsigned a = results; ram_get(a); a++) got += (char)ram_get(a);
  return got;
}

std::string printable(const std::string &s) {
  std::string out;
  char buf[8];
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) out += (char)c;
    else snprintf(buf, sizeof buf, "<%02X>", c), out += buf;
  }
  return out;
}

}  // namespace

TEST_F(machine_test, monitor_decodes_every_key_as_nascom_character_says) {
  struct mods { bool shift, ctrl, graph; };
  const mods combos[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}};
  std::string want;
  auto keys = [&] {
    for (const mods &m : combos)
      for (int row = 1; row <= 8; row++)
        for (int bit = 0; bit <= 6; bit++) {
          if (row == 5 && bit == 6) continue;  // Graph itself
          if (m.shift) key_change(0, 0x10, true);
          if (m.ctrl) key_change(0, 0x08, true);
          if (m.graph) key_change(5, 0x40, true);
          key_change(row, (uint8_t)(1 << bit), true);
          key_change(row, (uint8_t)(1 << bit), false);
          key_change(0, 0x10, false);
          key_change(0, 0x08, false);
          key_change(5, 0x40, false);
          if (int c = nascom_character(row, bit, m.shift, m.ctrl, m.graph)) want += (char)c;
        }
  };
  std::string got = monitor_reads(keys);
  EXPECT_EQ(printable(got), printable(want));
}

TEST_F(machine_test, monitor_reads_every_printable_character_typed) {
  std::string text;
  for (int c = 32; c < 127; c++) text += (char)c;
  text += "\n10 PRINT \"HI\";2^3\r\nRUN\r";
  std::string missing = "?";
  std::string got = monitor_reads([&] { missing = type_text(text.c_str()); });
  EXPECT_EQ(missing, "");
  std::string want;
  for (char c : text) want += c == '\n' ? '\r' : (c >= 'a' && c <= 'z') ? (char)(c - 32) : c;
  want.erase(want.find("\r\r"), 1);  // CR LF is one Return
  EXPECT_EQ(printable(got), printable(want));
}

// Held keys the way a fast typist leaves them: each new one comes while the
// last is still down, and the one let go last repeats nothing.
TEST_F(machine_test, monitor_takes_a_key_pressed_while_others_are_held) {
  std::string got = monitor_reads([] {
    const int keys[][2] = {{4, 0x10}, {4, 0x08}, {3, 0x08}, {3, 0x20}, {1, 0x20}};  // A W E U T
    for (auto &k : keys) key_change(k[0], (uint8_t)k[1], true);
    for (auto &k : keys) key_change(k[0], (uint8_t)k[1], false);
    key_change(1, 0x01, true);  // H, B, H overlapping
    key_change(1, 0x02, true);
    key_change(1, 0x01, false);
    key_change(1, 0x01, true);
    key_change(1, 0x02, false);
    key_change(1, 0x01, false);
  });
  EXPECT_EQ(got, "AWEUTHBH");
}

// Held for seconds of machine time: only the key pressed last repeats, and
// letting it go while the first is still held ends the repeating.
TEST_F(machine_test, monitor_repeats_only_the_last_key_pressed) {
  last_slices = 4000;
  static size_t by_release;
  at_slice = [](int n) {
    if (n != 2000) return;
    key_change(1, 0x02, false);  // B up, A still held
    for (by_release = 0; ram_get(results + by_release); by_release++) {
    }
  };
  std::string got = monitor_reads([] {
    key_change(4, 0x10, true);  // A
    key_change(1, 0x02, true);  // B
  });
  last_slices = 20;
  at_slice = [](int) {};
  ASSERT_GE(got.size(), 4u) << got;
  EXPECT_EQ(got.substr(0, 2), "AB");
  EXPECT_EQ(got.find_first_not_of('B', 1), std::string::npos) << got;
  EXPECT_EQ(got.size(), by_release) << "characters after B was let go: " << got;
}
