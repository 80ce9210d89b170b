// The processor's guarded write: ROM areas refused, visible printable cells counted.
#include "machine_state.h"

struct guarded_write { unsigned addr; uint8_t value; bool stored, counted; };

class slow_write_case : public machine_test, public ::testing::WithParamInterface<guarded_write> {};

TEST_P(slow_write_case, stores_and_counts) {
  const guarded_write &w = GetParam();
  ram_set(w.addr, 0x5A);
  slow_write(w.addr, w.value);
  EXPECT_EQ(ram_get(w.addr), w.stored ? w.value : 0x5A);
  EXPECT_EQ(framebuffer_generation.load(), w.counted ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(memory_map, slow_write_case, ::testing::Values(
    guarded_write{0x0000, 0x41, false, false},  // monitor ROM
    guarded_write{0x07FF, 0x41, false, false},  // last ROM byte
    guarded_write{0x0800, 0x41, true, false},   // video line 0, column 0: margin
    guarded_write{0x0809, 0x41, true, false},   // column 9: margin
    guarded_write{0x080A, 0x41, true, true},    // column 10: first visible
    guarded_write{0x0839, 0x41, true, true},    // column 57: last visible
    guarded_write{0x083A, 0x41, true, false},   // column 58: margin
    guarded_write{0x0BCA, 0x41, true, true},    // line 15, the top display row
    guarded_write{0x0BF9, 0x41, true, true},    // line 15, column 57
    guarded_write{0x0BFF, 0x41, true, false},   // last video byte, margin
    guarded_write{0x080A, 0x1F, true, false},   // control code: stored, not counted
    guarded_write{0x080A, 0x20, true, true},
    guarded_write{0x080A, 0x80, true, true},
    guarded_write{0x080A, 0xFF, true, true},
    guarded_write{0x0C00, 0x41, true, false},   // first RAM byte, below the direct window
    guarded_write{0x0C4A, 0x41, true, false},   // column 10 pattern outside video memory
    guarded_write{0xE000, 0x41, true, false},   // the inclusive upper bound
    guarded_write{0xE001, 0x41, false, false},  // BASIC ROM
    guarded_write{0xFFFF, 0x41, false, false}));

TEST_F(machine_test, same_value_twice_counts_twice) {
  slow_write(0x0900, 0x41);  // margin, not counted
  slow_write(0x0950, 0x41);
  slow_write(0x0950, 0x41);
  EXPECT_EQ(framebuffer_generation.load(), 2);
}

// A program that rewrites the screen without end (LDIR of video memory onto
// itself) runs the counter past its largest value: it wraps, and the
// display still sees it move. Signed overflow here would be undefined
// behaviour, which the UBSan build stops on.
TEST_F(machine_test, counter_wraps_at_its_limit) {
  framebuffer_generation.store(INT32_MAX - 1);
  int32_t seen = framebuffer_generation.load();
  for (int i = 0; i < 4; i++) {
    slow_write(0x080A, 0x41);
    int32_t now = framebuffer_generation.load();
    EXPECT_NE(now, seen) << "write " << i;
    seen = now;
  }
  EXPECT_EQ(framebuffer_generation.load(), INT32_MIN + 2);
}
