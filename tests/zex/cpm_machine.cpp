// The CP/M-like test machine: memory, the two system calls and the port
// that carries their output.
#include "cpm_machine.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "simz80.h"
#include "z80_bus.h"

std::atomic<uint8_t> ram[65536];
std::string cpm_output;

void slow_write(unsigned addr, uint8_t value) { ram_set(addr, value); }
int in(int) { return 0xFF; }
void out(int port, uint8_t value) {
  if (port == 1 && value != '\r') cpm_output += char(value);
}

namespace {

constexpr unsigned bdos = 0xFE00;

// C = 2: print E. C = 9: print the string at DE up to '$'.
const uint8_t bdos_code[] = {
    0x79,              // LD A,C
    0xFE, 0x02,        // CP 2
    0x28, 0x0C,        // JR Z,print_e
    0xFE, 0x09,        // CP 9
    0xC0,              // RET NZ
    0x1A,              // string: LD A,(DE)
    0xFE, 0x24,        //   CP '$'
    0xC8,              //   RET Z
    0xD3, 0x01,        //   OUT (1),A
    0x13,              //   INC DE
    0x18, 0xF7,        //   JR string
    0x7B,              // print_e: LD A,E
    0xD3, 0x01,        //   OUT (1),A
    0xC9,              //   RET
};

uint64_t budget, periods;

int count_period() {
  ++periods;
  return budget && periods >= budget;  // restart at 0, where HALT ends the run
}

}  // namespace

bool cpm_load(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::vector<char> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (image.empty() || image.size() > bdos - 0x100) return false;
  clear_ram();
  ram_set(0x0000, 0x76);                               // HALT
  ram_set(0x0005, 0xC3);                               // JP bdos
  ram_set(0x0006, bdos & 0xFF);
  ram_set(0x0007, bdos >> 8);
  for (size_t i = 0; i < sizeof bdos_code; ++i) ram_set(bdos + i, bdos_code[i]);
  for (size_t i = 0; i < image.size(); ++i) ram_set(0x100 + i, uint8_t(image[i]));
  cpm_output.clear();
  clear_processor();
  return true;
}

uint64_t cpm_run(uint64_t limit) {
  budget = (limit + cpm_chunk - 1) / cpm_chunk;
  periods = 0;
  simz80(0x100, cpm_chunk, count_period);
  return periods * cpm_chunk;
}

void cpm_run_free() { simz80(0x100, 1, nullptr); }
