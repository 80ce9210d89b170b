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
  // Index is the matrix row, and each key is one bit in its row. Rows a case leaves out are filled
  // with zeros, so they are checked to be empty too: R{0x28} also demands that rows 1 to 9 hold
  // nothing.
  std::array<uint8_t, 10> rows;  // keym afterwards
};

class key_mapping : public machine_test, public ::testing::WithParamInterface<mapping_case> {};

TEST_P(key_mapping, sets_the_matrix) {
  const mapping_case &c = GetParam();
  for (const key_event &e : c.events) handle_key(e.type, e.sym);
  // handle_key only queues matrix changes; they reach keym as scans go by, so comparing without
  // this step would still find the old matrix.
  scan_until_keys_settle();
  for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), c.rows[r]) << "row " << r;
  // Neither an ordinary key nor the release of backslash may ask for a reset or write a dump.
  EXPECT_EQ(reset.load(), 0);
  EXPECT_FALSE(file_exists("screendump"));
}

using R = std::array<uint8_t, 10>;
// The keys that reach nothing: Tab, Delete, F1, keypad 0, Home,
// Insert, Page Up, Caps Lock, a code from 128 up.
static const int unmapped[] = {SDLK_TAB, SDLK_DELETE, SDLK_F1, SDLK_KP0,
                               SDLK_HOME, SDLK_INSERT, SDLK_PAGEUP, SDLK_CAPSLOCK, SDLK_WORLD_0};
// A is held throughout as a witness: its bit, 0x10 in row 4, must survive each unmapped key's
// press and release, and then a second round of releases that had no press before them.
static std::vector<key_event> unmapped_after_a() {
  std::vector<key_event> e = {down('a')};
  for (int k : unmapped) e.insert(e.end(), {down(k), up(k)});
  for (int k : unmapped) e.push_back(up(k));
  return e;
}

// Some expected rows come from keys sharing or borrowing a position. Both Shifts drive the one bit
// 0x10, so letting go of the right one clears it although the left is still down; left and right
// Ctrl have separate bits, 0x08 and 0x20, giving 0x28 together. In shift_backquote the held Shift
// is missing from the result, because '~' is made with Ctrl and 3 and Shift would spoil it.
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
    // Keys with no Nascom place type their character: '=' is Shift and -,
    // Shift+= is '+' (Shift and ;), '`' is Ctrl and -, Shift+` is '~' (Ctrl and 3).
    mapping_case{"equals", {down(SDLK_EQUALS)}, R{0x10, 0, 0, 0, 0, 0, 0, 0, 0x04}},
    mapping_case{"shift_equals", {down(SDLK_LSHIFT), down(SDLK_EQUALS)}, R{0x10, 0, 0, 0, 0, 0x01}},
    mapping_case{"backquote", {down(SDLK_BACKQUOTE)}, R{0x08, 0, 0, 0, 0, 0, 0, 0, 0x04}},
    mapping_case{"shift_backquote", {down(SDLK_RSHIFT), down(SDLK_BACKQUOTE)}, R{0x08, 0, 0, 0, 0, 0x08}},
    mapping_case{"equals_let_go_gives_back_the_held_shift",
                 {down(SDLK_LSHIFT), down(SDLK_EQUALS), up(SDLK_EQUALS)}, R{0x10}},
    mapping_case{"backquote_let_go_releases_its_ctrl", {down(SDLK_BACKQUOTE), up(SDLK_BACKQUOTE)}, R{}},
    mapping_case{"unmapped_change_nothing", unmapped_after_a(), R{0, 0, 0, 0, 0x10}},
    mapping_case{"backslash_release_does_nothing", {up(SDLK_BACKSLASH)}, R{}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, every_letter_and_digit_has_one_position) {
  for (const char *keys : {"abcdefghijklmnopqrstuvwxyz", "0123456789"})
    for (const char *k = keys; *k; k++) {
      handle_key(SDL_KEYDOWN, *k);
      scan_until_keys_settle();
      int bits = 0;
      // Summing over all rows catches a stray modifier as well as a second key: a letter that also
      // set Shift would count 2.
      for (auto &r : keym) bits += __builtin_popcount(r.load());
      EXPECT_EQ(bits, 1) << *k;
      handle_key(SDL_KEYUP, *k);
      scan_until_keys_settle();
      for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), 0) << *k << " row " << r;
    }
}

// Backslash acts through the reset flag and not through the matrix. The bit put in keym[3]
// beforehand shows that the press, the callback that takes the request and the release all leave
// held keys alone.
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

// The request is a flag and not a count, so the first callback takes both presses and the second
// finds nothing.
TEST_F(machine_test, two_presses_before_a_callback_are_one_reset) {
  handle_key(SDL_KEYDOWN, SDLK_BACKSLASH);
  handle_key(SDL_KEYDOWN, SDLK_BACKSLASH);
  EXPECT_EQ(sim_delay(), 1);
  EXPECT_EQ(sim_delay(), 0);
}

// EXPECT_EXIT runs the call in a child process, so the exit does not end the test program. The
// empty pattern accepts whatever is on stderr.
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
  // The pattern runs past both ends of the addresses changed below, and neighbouring bytes differ
  // by 3, so a dump shifted by one byte would not match: 0x0800 holds 0x01 and 0x0801 holds 0x04.
  for (unsigned a = 0x07F0; a < 0x0C10; a++) ram_set(a, (uint8_t)(a * 3 + 1));
  keym[2] = 0x20;
  verbose = 1;
  ::testing::internal::CaptureStderr();
  handle_key(SDL_KEYDOWN, SDLK_END);
  EXPECT_EQ(read_file("screendump"), video_memory());
  // Changing a byte near each end makes the second dump differ from the first, so a release that
  // wrote nothing would be noticed.
  ram_set(0x0BFF, 0xEE);
  ram_set(0x0800, 0x11);
  handle_key(SDL_KEYUP, SDLK_END);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Screen dumped\nScreen dumped\n");
  EXPECT_EQ(read_file("screendump"), video_memory());
  EXPECT_EQ(keym[2].load(), 0x20);
}

TEST_F(machine_test, screendump_that_cannot_be_written_reports_no_success) {
  // A directory of that name makes opening the file for writing fail, whatever the user's
  // permissions.
  ASSERT_EQ(mkdir("screendump", 0755), 0);
  verbose = 1;
  ::testing::internal::CaptureStderr();
  handle_key(SDL_KEYDOWN, SDLK_END);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Error writing screendump\n");
}

// ---- the queue: what the machine's scans see ----

// Whole scans as the monitor makes them; after each, the matrix as it was.
static std::vector<std::array<uint8_t, 9>> scans(int n) {
  std::vector<std::array<uint8_t, 9>> seen;
  for (int i = 0; i < n; i++) seen.push_back(scan_matrix());
  return seen;
}

// The states the scans saw, each once, with how many scans saw it.
static std::vector<std::pair<std::array<uint8_t, 9>, int>> states(const std::vector<std::array<uint8_t, 9>> &seen) {
  std::vector<std::pair<std::array<uint8_t, 9>, int>> out;
  // Only neighbouring equal states are merged, so one that comes back later gets a new entry: s,
  // s, t, s gives (s,2), (t,1), (s,1).
  for (const auto &s : seen)
    if (!out.empty() && out.back().first == s) out.back().second++;
    else out.push_back({s, 1});
  return out;
}

using M = std::array<uint8_t, 9>;

TEST_F(machine_test, each_change_is_seen_by_two_whole_scans_in_order) {
  // Everything at once, as a busy host's event loop hands it over: A down
  // and up, A again, then B overlapping C.
  for (auto [sym, d] : std::vector<std::pair<int, bool>>{
           {'a', 1}, {'a', 0}, {'a', 1}, {'a', 0}, {'b', 1}, {'c', 1}, {'b', 0}, {'c', 0}})
    handle_key(d ? SDL_KEYDOWN : SDL_KEYUP, sym);
  // Eight changes give nine states. The seven between the first and the last take 14 scans, so 40
  // leave plenty to reach the end.
  auto seen = states(scans(40));
  std::vector<M> want = {M{}, M{0, 0, 0, 0, 0x10}, M{}, M{0, 0, 0, 0, 0x10}, M{}, M{0, 0x02}, M{0, 0x02, 0, 0, 0, 0, 0, 0x08},
                         M{0, 0, 0, 0, 0, 0, 0, 0x08}, M{}};
  ASSERT_EQ(seen.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(seen[i].first, want[i]) << "state " << i;
    // The first and last states have no change on one side to bound them, so their scan counts are
    // not checked.
    if (i > 0 && i + 1 < want.size()) {
      EXPECT_EQ(seen[i].second, 2) << "state " << i;
    }
  }
  EXPECT_EQ(keys_waiting(), 0u);
}

TEST_F(machine_test, a_change_needs_scans_that_read_the_last_row) {
  handle_key(SDL_KEYDOWN, 'a');
  // Ten rounds are far more than the two scans a change normally waits for, so a queue that
  // counted counter resets would have let A through.
  for (int i = 0; i < 10; i++) {  // the counter reset, but only row 0 read
    out(port_keyboard, port0_first_row);
    out(port_keyboard, 0);
    in(port_keyboard);
  }
  EXPECT_EQ(keym[4].load(), 0);
  scans(3);
  EXPECT_EQ(keym[4].load(), 0x10);
}

TEST_F(machine_test, software_that_never_scans_gets_the_change_after_200_ms) {
  handle_key(SDL_KEYDOWN, 'a');
  // Tests the exact limit: after 199 slices without a scan the key is still held back, and the
  // 200th puts it in.
  for (int i = 0; i < 199; i++) key_slice();
  EXPECT_EQ(keym[4].load(), 0);
  key_slice();
  EXPECT_EQ(keym[4].load(), 0x10);
}

TEST_F(machine_test, a_modifier_pressed_with_its_key_goes_in_first) {
  handle_key(SDL_KEYDOWN, ';');  // the host may send the key a moment first
  handle_key(SDL_KEYDOWN, SDLK_LSHIFT);
  auto seen = states(scans(10));
  ASSERT_GE(seen.size(), 3u);
  // State 0 is the matrix before any change. Shift was queued second but must appear alone first,
  // or the machine could read a plain ';'.
  EXPECT_EQ(seen[1].first, (M{0x10}));
  EXPECT_EQ(seen[2].first, (M{0x10, 0, 0, 0, 0, 0x01}));
}

TEST_F(machine_test, a_modifier_pressed_after_its_key_was_seen_stays_after) {
  handle_key(SDL_KEYDOWN, ';');
  scans(3);
  handle_key(SDL_KEYDOWN, SDLK_LSHIFT);
  scans(3);
  EXPECT_EQ(keym[0].load(), 0x10);
  EXPECT_EQ(keym[5].load(), 0x01);
  handle_key(SDL_KEYUP, ';');
  handle_key(SDL_KEYDOWN, 'a');  // not a modifier: never moved
  handle_key(SDL_KEYUP, SDLK_LSHIFT);
  // The release of ';' takes effect by the first scan, so no state shows it. Shift's release keeps
  // its place behind the A, which is therefore seen with Shift down.
  auto seen = states(scans(12));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, (M{0x10}));
  EXPECT_EQ(seen[1].first, (M{0x10, 0, 0, 0, 0x10}));
  EXPECT_EQ(seen[2].first, (M{0, 0, 0, 0, 0x10}));
}

TEST_F(machine_test, typed_text_reports_the_characters_without_a_key) {
  // Each missing character is reported once, in order of first appearance: the second tab adds
  // nothing, and the two bytes of the accented letter come back together.
  EXPECT_EQ(type_text("A\tB\xC3\xA9\tC"), "\t\xC3\xA9");
  scan_until_keys_settle();
  for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), 0) << "row " << r;
}

TEST_F(machine_test, stopped_typing_leaves_no_key_down) {
  handle_key(SDL_KEYDOWN, SDLK_LSHIFT);  // held by the person throughout
  type_text("HELLO THERE, = ^");
  // Seven scans stop the typing part way, with some changes already in the matrix and many still
  // queued.
  scans(7);
  size_t before = keys_waiting();
  stop_typing();
  // The queue need not be empty at once, since keys already down may still need their releases.
  EXPECT_LT(keys_waiting(), before / 2);
  scan_until_keys_settle();
  // The person's own Shift must be back, although the typed text needed Shift changes of its own.
  EXPECT_EQ(keym[0].load(), 0x10);
  for (int r = 1; r < 10; r++) EXPECT_EQ(keym[r].load(), 0) << "row " << r;
}

// A browser passes on the key-downs of its own auto-repeat: a held = is
// still one key, let go by its one release.
TEST_F(machine_test, a_repeated_key_down_is_one_key) {
  // '=' brings a Shift with it, so row 0 must come back to zero as well as the key's own row.
  for (int i = 0; i < 5; i++) handle_key(SDL_KEYDOWN, SDLK_EQUALS);
  handle_key(SDL_KEYUP, SDLK_EQUALS);
  stop_typing();
  scan_until_keys_settle();
  for (int r = 0; r < 10; r++) EXPECT_EQ(keym[r].load(), 0) << "row " << r;
}
