// A bare CP/M-like machine on the Z80 core, for running the ZEXDOC and ZEXALL
// instruction exercisers in tests and benchmarks.
//
//   0x0000  HALT              the exerciser's final JP 0 ends the run
//   0x0005  JP bdos           the word at 6 is also the top of memory
//   0x0100  the .com program
//   bdos    functions 2 and 9, printing through port 1
//
// Memory is flat and writable everywhere: slow_write stores every byte.
#pragma once

#include <cstdint>
#include <string>

// Clear memory and registers, put the system stub in place and load the
// .com file at 0x0100. False if the file cannot be read.
bool cpm_load(const std::string &path);

// Run from 0x0100 until the program ends. With a limit, stop after about
// that many instructions (a multiple of cpm_chunk, rounded up). Returns the
// number of callback periods that ran, counted in instructions.
uint64_t cpm_run(uint64_t limit = 0);

// Run from 0x0100 with no callback at all, until the program ends.
void cpm_run_free();

extern std::string cpm_output;                        // everything printed, CR removed
constexpr int cpm_chunk = 1000;                       // instructions per callback in cpm_run
