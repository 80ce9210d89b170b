// Ostrel's Z80 core: the register file and the run function.
//
// simz80 runs Z80 code in `ram` (z80_bus.h) until HALT. Loads read
// ram directly; stores into 0x0C01-0xDFFF and every stack store go straight
// into ram, every other store goes through slow_write. Ports go to in/out.
// The register file is global so that the shell and tests can see it once a
// run has returned, and while the callback runs; at other times during a run
// AF, BC, DE, HL, SP and PC are stale.
#pragma once

#include <cstdint>

struct z80_bank { uint16_t bc, de, hl; };            // one BC/DE/HL register set

extern uint16_t af[2];                               // the two AF pairs, A high, F low
extern int af_sel;                                   // which AF pair is active (EX AF,AF' flips it)
extern z80_bank regs[2];                             // the two BC/DE/HL sets
extern int regs_sel;                                 // which set is active (EXX flips it)
extern uint16_t ir;                                  // I high, R low (R never advances)
extern uint16_t ix, iy;                              // index registers
extern uint16_t sp;                                  // stack pointer
extern uint16_t pc;                                  // program counter between runs
extern uint16_t IFF;                                 // bit 0 IFF1, bit 1 IFF2; DI stores 0, EI 3

// Run from `start`; if `callback` is given, call it before every count-th
// instruction (nonzero result: continue at 0); the register file is current
// while it runs, and what it changes there the run goes on with. Returns,
// and leaves in pc, the address after the HALT that ended the run.
int simz80(uint16_t start, int count, int (*callback)());

// Every register 0, the first AF pair and BC/DE/HL set selected: the state
// each harness starts the core from.
inline void clear_processor() {
  af[0] = af[1] = 0;
  af_sel = regs_sel = 0;
  regs[0] = regs[1] = {};
  ir = ix = iy = sp = pc = IFF = 0;
}
