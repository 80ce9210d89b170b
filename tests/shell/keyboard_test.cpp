// Host key events into the key matrix, and the emulator's own keys.
#include "machine_state.h"

#include <SDL.h>

#include <array>
#include <vector>

struct key_event { int type, sym; };
static key_event down(int sym) { return {SDL_KEYDOWN, sym}; }
static key_event up(int sym) { return {SDL_KEYUP, sym}; }

struct mapping_case {
  const char *name;
  std::vector<key_event> events;
  std::array<uint8_t, 10> rows;  // keym afterwards
};

class key_mapping : public machine_test, public ::testing::WithParamInterface<mapping_case> {};

TEST_P(key_mapping, sets_the_matrix) {
  const mapping_case &c = GetParam();
  for (const key_event &e : c.events) handle_key(e.type, e.sym);
  for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), c.rows[r]) << "row " << r;
  EXPECT_EQ(reset.load(), 0);
  EXPECT_FALSE(file_exists("screendump"));
}

using R = std::array<uint8_t, 10>;
// The keys that reach nothing: Tab, '=', '`', Delete, F1, keypad 0, Home,
// Insert, Page Up, Caps Lock, a code from 128 up.
static const int unmapped[] = {SDLK_TAB, SDLK_EQUALS, SDLK_BACKQUOTE, SDLK_DELETE, SDLK_F1, SDLK_KP0,
                               SDLK_HOME, SDLK_INSERT, SDLK_PAGEUP, SDLK_CAPSLOCK, SDLK_WORLD_0};
static std::vector<key_event> unmapped_after_a() {
  std::vector<key_event> e = {down('a')};
  for (int k : unmapped) e.insert(e.end(), {down(k), up(k)});
  for (int k : unmapped) e.push_back(up(k));
  return e;
}

INSTANTIATE_TEST_SUITE_P(keyboard, key_mapping, ::testing::Values(
    mapping_case{"a_press", {down('a')}, R{0, 0, 0, 0, 0x10}},
    mapping_case{"a_press_release", {down('a'), up('a')}, R{}},
    mapping_case{"shift_2", {down(SDLK_LSHIFT), down('2')}, R{0x10, 0, 0, 0, 0, 0, 0x08}},
    mapping_case{"return_kp_enter_backspace", {down(SDLK_RETURN), down(SDLK_KP_ENTER), down(SDLK_BACKSPACE)},
                 R{0, 0, 0, 0, 0, 0, 0, 0, 0x43}},
    mapping_case{"minus", {down('-')}, R{0, 0, 0, 0, 0, 0, 0, 0, 0x04}},
    mapping_case{"arrows", {down(SDLK_UP), down(SDLK_LEFT), down(SDLK_DOWN), down(SDLK_RIGHT)},
                 R{0, 0x40, 0x40, 0x40, 0x40}},
    mapping_case{"left_and_right_ctrl", {down(SDLK_LCTRL), down(SDLK_RCTRL)}, R{0x28}},
    mapping_case{"left_ctrl", {down(SDLK_LCTRL)}, R{0x08}},
    mapping_case{"right_ctrl", {down(SDLK_RCTRL)}, R{0x20}},
    mapping_case{"both_shifts_one_released", {down(SDLK_LSHIFT), down(SDLK_RSHIFT), up(SDLK_RSHIFT)}, R{}},
    mapping_case{"alt_and_meta_share", {down(SDLK_LALT), down(SDLK_RMETA), up(SDLK_LALT)}, R{}},
    mapping_case{"alt_meta_keys", {down(SDLK_RALT)}, R{0, 0, 0, 0, 0, 0x40}},
    // 'x' and 'z' are real letters; the table's lower-case fillers match nothing
    mapping_case{"x_and_z_letters", {down('x'), down('z')}, R{0, 0x10, 0x10}},
    mapping_case{"brackets_space_punctuation",
                 {down('['), down(']'), down(' '), down(','), down('.'), down(';'), down('/'), down('\'')},
                 R{0, 0, 0, 0, 0x02, 0x03, 0x43, 0x50}},
    mapping_case{"digits", {down('0'), down('1'), down('9')}, R{0, 0, 0, 0, 0, 0x04, 0x14}},
    mapping_case{"unmapped_change_nothing", unmapped_after_a(), R{0, 0, 0, 0, 0x10}},
    mapping_case{"backslash_release_does_nothing", {up(SDLK_BACKSLASH)}, R{}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, every_letter_and_digit_has_one_position) {
  for (const char *keys : {"abcdefghijklmnopqrstuvwxyz", "0123456789"})
    for (const char *k = keys; *k; k++) {
      handle_key(SDL_KEYDOWN, *k);
      int bits = 0;
      for (auto &r : keym) bits += __builtin_popcount(r.load());
      EXPECT_EQ(bits, 1) << *k;
      handle_key(SDL_KEYUP, *k);
      for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), 0) << *k << " row " << r;
    }
}

TEST_F(machine_test, backslash_press_requests_one_reset) {
  keym[3] = 0x04;
  handle_key(SDL_KEYDOWN, SDLK_BACKSLASH);
  EXPECT_EQ(reset.load(), 1);
  EXPECT_EQ(sim_delay(), 1);  // consumed at the processor's next callback
  EXPECT_EQ(reset.load(), 0);
  handle_key(SDL_KEYUP, SDLK_BACKSLASH);
  EXPECT_EQ(reset.load(), 0);
  EXPECT_EQ(sim_delay(), 0);
  EXPECT_EQ(keym[3].load(), 0x04);
}

TEST_F(machine_test, two_presses_before_a_callback_are_one_reset) {
  handle_key(SDL_KEYDOWN, SDLK_BACKSLASH);
  handle_key(SDL_KEYDOWN, SDLK_BACKSLASH);
  EXPECT_EQ(sim_delay(), 1);
  EXPECT_EQ(sim_delay(), 0);
}

TEST_F(machine_test, escape_ends_with_status_0) {
  EXPECT_EXIT(handle_key(SDL_KEYDOWN, SDLK_ESCAPE), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(handle_key(SDL_KEYUP, SDLK_ESCAPE), ::testing::ExitedWithCode(0), "");
}

static std::string video_memory() {
  std::string s;
  for (unsigned a = video_first; a <= video_last; a++) s += (char)ram_get(a);
  return s;
}

TEST_F(machine_test, end_dumps_video_memory_on_press_and_release) {
  for (unsigned a = 0x07F0; a < 0x0C10; a++) ram_set(a, (uint8_t)(a * 3 + 1));
  keym[2] = 0x20;
  verbose = 1;
  ::testing::internal::CaptureStderr();
  handle_key(SDL_KEYDOWN, SDLK_END);
  EXPECT_EQ(read_file("screendump"), video_memory());
  ram_set(0x0BFF, 0xEE);
  ram_set(0x0800, 0x11);
  handle_key(SDL_KEYUP, SDLK_END);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Screen dumped\nScreen dumped\n");
  EXPECT_EQ(read_file("screendump"), video_memory());
  EXPECT_EQ(keym[2].load(), 0x20);
}

TEST_F(machine_test, screendump_that_cannot_be_written_reports_no_success) {
  ASSERT_EQ(mkdir("screendump", 0755), 0);
  verbose = 1;
  ::testing::internal::CaptureStderr();
  handle_key(SDL_KEYDOWN, SDLK_END);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error writing screendump\n");
}
