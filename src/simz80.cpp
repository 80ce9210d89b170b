// Placeholder: the Z80 core is being written.
#include "simz80.h"
#include "ostrel.h"

uint16_t af[2];
int af_sel;
z80_bank regs[2];
int regs_sel;
uint16_t ir, ix, iy, sp, pc, IFF;
const uint8_t partab[256] = {};

int simz80(uint16_t start, int, int (*)()) { pc = start; return pc; }
void cb_prefix(uint16_t) {}
uint16_t dfd_prefix(uint16_t index) { return index; }
