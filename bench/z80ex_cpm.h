// The CP/M-like test machine of cpm_machine.h, run on the z80ex library core
// instead of ours: the benchmark's yardstick. It starts from the memory that
// cpm_load left in `ram` (the same program, system stub and HALT at 0) and
// prints through port 1 as the test machine does. Only the benchmark links
// z80ex; the emulator never does.
#pragma once

#include <cstdint>
#include <string>

// Copy the loaded test machine's memory into a fresh z80ex processor, with
// PC at 0x0100 and every other register 0.
void z80ex_cpm_load();

// Run until the program ends at the HALT at 0, or after `limit` complete
// instructions. Returns the instructions executed; with no limit (0) it
// counts nothing and returns 0.
uint64_t z80ex_cpm_run(uint64_t limit = 0);

extern std::string z80ex_cpm_output;                  // everything printed, CR removed
