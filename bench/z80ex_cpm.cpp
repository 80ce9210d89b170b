// The CP/M-like test machine on z80ex: flat writable memory of its own, port
// 1 for output, every input 0xFF, like the test machine on our core.
#include "z80ex_cpm.h"

#include <z80ex/z80ex.h>

#include "z80_bus.h"

std::string z80ex_cpm_output;

namespace {

uint8_t memory[65536];
Z80EX_CONTEXT *cpu;

Z80EX_BYTE read_memory(Z80EX_CONTEXT *, Z80EX_WORD addr, int, void *) { return memory[addr]; }
void write_memory(Z80EX_CONTEXT *, Z80EX_WORD addr, Z80EX_BYTE value, void *) { memory[addr] = value; }
Z80EX_BYTE read_port(Z80EX_CONTEXT *, Z80EX_WORD, void *) { return 0xFF; }
void write_port(Z80EX_CONTEXT *, Z80EX_WORD port, Z80EX_BYTE value, void *) {
  if ((port & 0xFF) == 1 && value != '\r') z80ex_cpm_output += char(value);
}
Z80EX_BYTE interrupt_vector(Z80EX_CONTEXT *, void *) { return 0xFF; }

}  // namespace

void z80ex_cpm_load() {
  for (unsigned a = 0; a < 65536; ++a) memory[a] = ram_get(a);
  if (cpu) z80ex_destroy(cpu);
  cpu = z80ex_create(read_memory, nullptr, write_memory, nullptr, read_port, nullptr, write_port, nullptr,
                     interrupt_vector, nullptr);
  for (Z80_REG_T r : {regAF, regBC, regDE, regHL, regAF_, regBC_, regDE_, regHL_, regIX, regIY, regSP})
    z80ex_set_reg(cpu, r, 0);
  z80ex_set_reg(cpu, regPC, 0x100);
  z80ex_cpm_output.clear();
}

uint64_t z80ex_cpm_run(uint64_t limit) {
  if (limit == 0) {  // the timed run: nothing but the steps
    while (!z80ex_doing_halt(cpu)) z80ex_step(cpu);
    return 0;
  }
  uint64_t done = 0;
  while (!z80ex_doing_halt(cpu) && done < limit) {
    z80ex_step(cpu);
    if (z80ex_last_op_type(cpu) == 0) ++done;  // a prefix byte alone is not yet an instruction
  }
  return done;
}
