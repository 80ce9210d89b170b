// The Nascom 2 memory: one flat 64 KiB address space and its write rules:
// the ROMs drop processor stores, video memory counts the changes that the
// display must show, and E000 itself is stored (the map is nascom_map.h).
//
// The core stores straight into ram for 0C01-DFFF and for the stack, and
// calls slow_write for everything else. The loader fills ram before the
// processor starts; the display and the screen dump read it from the main
// thread while the processor writes, which is why every byte is a relaxed
// atomic (plain moves on the hosts we build for).
#include "ostrel.h"

#include <vector>

std::atomic<uint8_t> ram[65536];
std::atomic<int32_t> framebuffer_generation;

namespace {

// A cell of video memory that the window shows.
bool visible_cell(unsigned addr) {
  return addr - video_first <= video_last - video_first &&
         (addr % video_line_bytes) - video_first_column < video_columns;
}

}  // namespace

void slow_write(unsigned addr, uint8_t value) {
  // A printable byte into a visible cell is what makes the screen worth
  // redrawing; the old content is not compared. Counted before the store, so
  // a reader that sees the new count redraws at least once more.
  if (visible_cell(addr) && value >= 0x20) {
    // The processor thread is the only writer: load and store, no locked
    // add. Counted in unsigned arithmetic, which wraps where int would overflow.
    framebuffer_generation.store(int32_t(uint32_t(framebuffer_generation.load(std::memory_order_relaxed)) + 1u),
                                 std::memory_order_relaxed);
  }
  if (addr >= writable_first && addr <= writable_last) ram_set(addr, value);
}

bool write_ram_to_file(const char *path, unsigned first, unsigned size) {
  // Copied out first: the processor may be writing while the main thread dumps.
  std::vector<uint8_t> bytes(size);
  for (unsigned i = 0; i < size; i++) bytes[i] = ram_get(first + i);
  return write_whole_file(path, bytes.data(), size) == nullptr;
}
