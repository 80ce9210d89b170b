// The keyboard: the Nascom 2 key matrix as the machine's software scans it,
// and the queue that brings key changes to it one at a time.
//
//   main thread (keyboard_sdl.cpp, the page):  key_change, key_char, type_text,
//        stop_typing -> the queue, under a lock
//   processor thread (ports.cpp, sim_delay):   key_scan_start, key_row_read,
//        key_slice -> the next change into keym once the software has read
//        the whole matrix twice since the change before
//
// A change waits for whole scans, not for time: a key's stay in the matrix
// is then what the machine's software sees, however the two threads are
// scheduled on a loaded host. Each press is seen before its release, a
// release before the same key's next press, and a modifier before the key
// it modifies. Software that never reads the whole matrix still gets each
// change after key_wait_slices of machine time.
//
//          bit 6    5     4     3   2   1   0
//   row 0         RCtrl Shift LCtrl
//   row 1   Up      T     X     F   5   B   H
//   row 2   Left    Y     Z     D   6   N   J
//   row 3   Down    U     S     E   7   M   K
//   row 4   Right   I     A     W   8   ,   L
//   row 5   Graph   O     Q     3   9   .   ;
//   row 6   [       P     1     2   0   /   :
//   row 7   ]       R   space   C   4   V   G
//   row 8   Enter                   -  Ret  BS
//
// nascom_character is the monitor's decoding of these keys (roms/
// monitor_keyboard.asm), which type_text searches for a character's key.
#include "ostrel.h"

#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>

std::atomic<int> reset;

namespace {

// The key caps of rows 1-8, bit 0 first: the character with no modifier.
// 0x11-0x14 are the cursor codes of the arrows, 0 a position with no key.
const uint8_t key_caps[8][7] = {
    {'H', 'B', '5', 'F', 'X', 'T', 0x13}, {'J', 'N', '6', 'D', 'Z', 'Y', 0x11},
    {'K', 'M', '7', 'E', 'S', 'U', 0x14}, {'L', ',', '8', 'W', 'A', 'I', 0x12},
    {';', '.', '9', '3', 'Q', 'O', 0},    {':', '/', '0', '2', '1', 'P', '['},
    {'G', 'V', '4', 'C', ' ', 'R', ']'},  {0x08, 0x0D, '-', 0, 0, 0, 0x0D},
};

// Two whole scans: the monitor needs one, software that waits for two
// alike before it believes a key gets them.
constexpr int scans_per_change = 2;
constexpr int key_wait_slices = 200;  // 200 ms of machine time

struct key_step {
  uint8_t row, mask;
  bool down;
  bool typed;     // from type_text, which stop_typing takes back
  double pushed;  // ms on the host clock, for the modifier rule
};

std::mutex queue_lock;
std::deque<key_step> queue;  // under queue_lock

// Processor thread only.
int scans_seen, slices_waited;
bool last_row_read;

// Main thread only: the matrix as it will be once the queue has run out,
// and the keys the person holds.
uint8_t planned[9], held[9];
struct char_key { int id, row; uint8_t mask; };
char_key char_keys[8];
int char_key_count;

double host_ms() {
  using namespace std::chrono;
  return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

bool is_modifier(int row, uint8_t mask) { return row == 0 || (row == 5 && mask == 0x40); }

// Main thread: one change onto the queue, if it changes the planned matrix.
void plan(int row, uint8_t mask, bool down, bool typed) {
  uint8_t now = down ? planned[row] | mask : planned[row] & ~mask;
  if (now == planned[row]) return;
  planned[row] = now;
  key_step s{(uint8_t)row, mask, down, typed, host_ms()};
  std::lock_guard<std::mutex> hold(queue_lock);
  auto at = queue.end();
  // A modifier pressed at the same moment as a key (the same turn of the
  // event loop) goes in before it, as the person meant it to.
  if (down && is_modifier(row, mask))
    while (at != queue.begin() && at[-1].down && !at[-1].typed && !is_modifier(at[-1].row, at[-1].mask) &&
           s.pushed - at[-1].pushed < 10)
      --at;
  queue.insert(at, s);
}

// The modifiers (Shift, both Ctrls) as a character needs them, or as held.
void plan_modifiers(bool shift, bool ctrl, bool typed) {
  plan(0, 0x10, shift, typed);
  plan(0, 0x08, ctrl, typed);
  plan(0, 0x20, ctrl && (held[0] & 0x20), typed);
}
void plan_held_modifiers(bool typed) {
  plan(0, 0x10, held[0] & 0x10, typed);
  plan(0, 0x08, held[0] & 0x08, typed);
  plan(0, 0x20, held[0] & 0x20, typed);
}

// Processor thread: the next change into the matrix.
void apply_next() {
  std::lock_guard<std::mutex> hold(queue_lock);
  if (queue.empty()) return;
  key_step s = queue.front();
  queue.pop_front();
  uint8_t v = keym[s.row].load(std::memory_order_relaxed);
  keym[s.row].store(s.down ? v | s.mask : v & ~s.mask, std::memory_order_relaxed);
  scans_seen = 0;
  slices_waited = 0;
}

}  // namespace

int nascom_character(int row, int bit, bool shift, bool ctrl, bool graph) {
  if (row < 1 || row > 8 || bit < 0 || bit > 6) return 0;
  int c = key_caps[row - 1][bit];
  if (!c) return 0;
  if (shift) {
    if (c >= 0x40) c ^= 0x20;          // letters and [ ]
    else if (c >= 0x2C) {              // , - . / 0-9 : ;
      c ^= 0x10;
      if (c == 0x20) c = '@';
    }
  }
  if (ctrl) c = c >= 0x40 ? c & 0x1F : c ^ 0x4D;
  if (graph) c |= 0x80;
  return c;
}

namespace {

// A key and the modifiers it needs.
struct key_position { int row; uint8_t mask; bool shift, ctrl; };

// The key that gives c (letters as capitals).
bool key_for_character(int c, key_position &k) {
  if (c >= 'a' && c <= 'z') c -= 0x20;  // the Nascom's capitals
  for (int mods = 0; mods < 3; mods++)
    for (int row = 1; row <= 8; row++)
      for (int bit = 0; bit <= 6; bit++)
        if (nascom_character(row, bit, mods == 1, mods == 2, false) == c) {
          k = {row, (uint8_t)(1 << bit), mods == 1, mods == 2};
          return true;
        }
  return false;
}

}  // namespace

void key_change(int row, uint8_t mask, bool down) {
  if (row < 0 || row > 8) return;
  held[row] = down ? held[row] | mask : held[row] & ~mask;
  plan(row, mask, down, false);
}

bool shift_held() { return held[0] & 0x10; }

void key_char(int id, int c, bool down) {
  if (down) {
    // A browser's auto-repeat sends more key-downs of a key still held.
    for (int i = 0; i < char_key_count; i++)
      if (char_keys[i].id == id) return;
    key_position k;
    if (char_key_count == 8 || !key_for_character(c, k)) return;
    char_keys[char_key_count++] = {id, k.row, k.mask};
    plan_modifiers(k.shift, k.ctrl, false);
    plan(k.row, k.mask, true, false);
    return;
  }
  for (int i = 0; i < char_key_count; i++)
    if (char_keys[i].id == id) {
      plan(char_keys[i].row, char_keys[i].mask, false, false);
      char_keys[i] = char_keys[--char_key_count];
      plan_held_modifiers(false);
      return;
    }
}

std::string type_text(const char *text) {
  std::string missing;
  for (const char *p = text; *p; p++) {
    int c = (uint8_t)*p;
    if (c == '\n' && p > text && p[-1] == '\r') continue;  // CR LF is one line end
    if (c == '\n') c = '\r';
    key_position k;
    if ((c != '\r' && (c < 32 || c > 126)) || !key_for_character(c, k)) {
      if (missing.find((char)c) == std::string::npos) missing += (char)c;
      continue;
    }
    plan_modifiers(k.shift, k.ctrl, true);
    plan(k.row, k.mask, true, true);
    plan(k.row, k.mask, false, true);
  }
  plan_held_modifiers(true);
  return missing;
}

void stop_typing() {
  {
    // What was typed and not yet seen goes, and the plan starts again from
    // the matrix as it is with the person's own changes still to come.
    std::lock_guard<std::mutex> hold(queue_lock);
    std::deque<key_step> kept;
    for (const key_step &s : queue)
      if (!s.typed) kept.push_back(s);
    queue.swap(kept);
    for (int r = 0; r < 9; r++) planned[r] = keym[r].load(std::memory_order_relaxed);
    for (const key_step &s : queue) planned[s.row] = s.down ? planned[s.row] | s.mask : planned[s.row] & ~s.mask;
  }
  // Then every key as the person holds it: nothing typed stays down.
  uint8_t want[9];
  memcpy(want, held, sizeof want);
  for (int i = 0; i < char_key_count; i++) want[char_keys[i].row] |= char_keys[i].mask;
  for (int r = 0; r < 9; r++)
    for (uint8_t m = 1; m; m <<= 1)
      if ((planned[r] ^ want[r]) & m) plan(r, m, want[r] & m, false);
}

size_t keys_waiting() {
  std::lock_guard<std::mutex> hold(queue_lock);
  return queue.size();
}

void key_scan_start() {
  if (last_row_read && scans_seen < scans_per_change) scans_seen++;
  if (scans_seen == scans_per_change) apply_next();
  last_row_read = false;
}

void key_row_read(int row) {
  if (row == 8) last_row_read = true;
}

void key_slice() {
  if (slices_waited < key_wait_slices) slices_waited++;
  if (slices_waited == key_wait_slices) apply_next();
}

void clear_keyboard() {
  std::lock_guard<std::mutex> hold(queue_lock);
  queue.clear();
  for (auto &r : keym) r.store(0, std::memory_order_relaxed);
  memset(planned, 0, sizeof planned);
  memset(held, 0, sizeof held);
  char_key_count = 0;
  scans_seen = slices_waited = 0;
  last_row_read = false;
}
