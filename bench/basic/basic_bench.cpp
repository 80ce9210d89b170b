// How many Z80 instructions BASIC spends on one iteration of a small loop:
//
//   10 FOR I=1 TO n : 20 A=(A+I*3)/2 : 30 NEXT I
//
// run once with n = 1000 and once with n = 2000 on a bare machine (memory,
// the serial port, no keyboard held) around the core, typed through the
// monitor's script mode after J. The difference of the two instruction
// counts over 1000 is the cost of one iteration, start-up, typing and RUN
// cancelling out. The monitor's keyboard scan, BASIC's break check, counts
// in it.
//
//   basic_bench [monitor.nal [basic.nal]]   (default: the images built)
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "ostrel.h"
#include "simz80.h"

std::atomic<uint8_t> ram[65536];

// ROM areas refuse writes, as on the machine.
void slow_write(unsigned addr, uint8_t value) {
  if (addr >= 0x0800 && addr <= 0xE000) ram_set(addr, value);
}

namespace {

std::string serial;      // what the script still has to type
size_t serial_pos;
uint8_t port0_latch;
uint64_t executed;

int count_one() {
  ++executed;
  return 0;
}

bool led() { return port0_latch & 0x10; }

}  // namespace

int in(int port) {
  switch (port & 0xFF) {
  case 0: return 0xFF;                                  // no key held
  case 1:
    if (!led()) return 0;
    return serial_pos < serial.size() ? uint8_t(serial[serial_pos++]) : (serial_pos++, 0xFF);
  case 2: return led() && serial_pos <= serial.size() ? 0xC0 : 0x40;
  default: return 0;
  }
}

void out(int port, uint8_t value) {
  if ((port & 0xFF) == 0) port0_latch = value;
}

namespace {

// A ".nal" image: lines of a hex address and hex bytes (the last word of a
// nine-byte line is the checksum); lines starting otherwise are skipped.
bool load_nal(const char *path) {
  std::ifstream f(path);
  if (!f) return false;
  for (std::string line; std::getline(f, line);) {
    std::istringstream words(line);
    unsigned addr, byte, n = 0;
    if (!(words >> std::hex >> addr)) continue;
    while (n < 8 && words >> std::hex >> byte) ram_set(addr + n++, uint8_t(byte));
  }
  return true;
}

uint64_t run(const char *monitor, const char *basic, int n) {
  for (auto &b : ram) b.store(0, std::memory_order_relaxed);
  if (!load_nal(monitor) || !load_nal(basic)) {
    std::fprintf(stderr, "basic_bench: cannot read %s or %s (build the roms target first)\n", monitor, basic);
    std::exit(1);
  }
  serial = "J\n10 FOR I=1 TO " + std::to_string(n) +
           "\n20 A=(A+I*3)/2\n30 NEXT I\n40 POKE &D000,118:X=USR(&D000)\nRUN\n";
  serial_pos = 0;
  port0_latch = 0;
  af[0] = af[1] = 0;
  regs[0] = regs[1] = {};
  ix = iy = sp = ir = IFF = 0;
  executed = 0;
  simz80(0, 1, count_one);
  return executed;
}

}  // namespace

int main(int argc, char **argv) {
  const char *monitor = argc > 1 ? argv[1] : MONITOR_NAL;
  const char *basic = argc > 2 ? argv[2] : BASIC_NAL;
  uint64_t small = run(monitor, basic, 1000), large = run(monitor, basic, 2000);
  std::printf("monitor: %s\nBASIC: %s\n", monitor, basic);
  std::printf("run with 1000 iterations: %llu instructions\n", (unsigned long long)small);
  std::printf("run with 2000 iterations: %llu instructions\n", (unsigned long long)large);
  std::printf("instructions per iteration: %.1f\n", (large - small) / 1000.0);
  return 0;
}
