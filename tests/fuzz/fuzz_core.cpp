// Fuzz target: the Z80 core on arbitrary memory and registers, from an
// arbitrary start address, for a bounded number of instructions.
//
// Input: two bytes of start address, 26 bytes of register file, then the
// memory contents from the start address on (wrapping). Memory is flat and
// writable, ports answer with a pattern. The callback bounds the run: when
// the budget is spent it plants HALT at 0x0000 and asks for a restart there.
//
// The budget is 10,000 instructions, and also 25 ms of work: the core
// finishes a repeating block instruction (LDIR, CPDR, ...) within one
// instruction, up to 65,536 moves or compares, and an input made of them
// would otherwise run for seconds. The callback comes every 64 instructions,
// so one slice holds at most 64 such instructions (about 60 ms in the
// sanitizer build) and no input runs past about 0.1 s. Inputs without such
// loops spend a fraction of a millisecond and meet only the count.
#include "simz80.h"
#include "z80_bus.h"

#include <chrono>
#include <cstddef>
#include <cstring>

std::atomic<uint8_t> ram[65536];
void slow_write(unsigned addr, uint8_t value) { ram_set(addr, value); }
int in(int port) { return (port * 37) ^ 0xA5; }
void out(int, uint8_t) {}

constexpr int slice = 64;
constexpr int most_instructions = 10000;
constexpr auto most_work = std::chrono::milliseconds(25);

static int slices_left;
static std::chrono::steady_clock::time_point deadline;

static int bound_run() {
  if (--slices_left > 0 && std::chrono::steady_clock::now() < deadline) return 0;
  ram_set(0, 0x76);
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  uint8_t head[28] = {};
  memcpy(head, data, size < sizeof head ? size : sizeof head);
  auto word = [&](int i) { return uint16_t(head[i] | head[i + 1] << 8); };
  uint16_t start = word(0);
  clear_processor();
  af[0] = word(2), af[1] = word(4);
  regs[0] = {word(6), word(8), word(10)};
  regs[1] = {word(12), word(14), word(16)};
  ix = word(18), iy = word(20), sp = word(22), ir = word(24);
  af_sel = head[26] & 1, regs_sel = head[26] >> 1 & 1;
  IFF = head[27] & 3;

  clear_ram();
  for (size_t i = sizeof head; i < size && i - sizeof head < 65536; i++)
    ram_set(start + (i - sizeof head), data[i]);

  slices_left = most_instructions / slice;
  deadline = std::chrono::steady_clock::now() + most_work;
  simz80(start, slice, bound_run);
  return 0;
}
