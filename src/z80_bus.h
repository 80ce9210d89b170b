// The bus the Z80 core runs on: memory and the two port instructions.
//
//   simz80 ──ram_get──────────> ram          any address
//          ──ram_set──────────> ram          stack stores, stores in the window
//          ──slow_write───────> the machine  every other data store
//          ──in / out─────────> the machine  IN and OUT, 8-bit port numbers
//
// Whoever links the core supplies `ram`, slow_write, in and out: the machine
// (memory.cpp, ports.cpp), or a test or benchmark with its own. They are
// bound at link time, so a call costs what a direct call costs.
#pragma once

#include <atomic>
#include <cstdint>

#include "nascom_map.h"

extern std::atomic<uint8_t> ram[65536];              // the whole address space

// Plain relaxed accessors: on the hosts we build for these are ordinary moves.
inline uint8_t ram_get(unsigned addr) { return ram[addr & 0xFFFF].load(std::memory_order_relaxed); }
inline void ram_set(unsigned addr, uint8_t v) { ram[addr & 0xFFFF].store(v, std::memory_order_relaxed); }
inline void clear_ram() {                            // every byte 0, as at power-on
  for (auto &b : ram) b.store(0, std::memory_order_relaxed);
}

// Data stores from direct_store_first to direct_store_last (nascom_map.h)
// go straight into ram, and so does every stack store; the others come here.
void slow_write(unsigned addr, uint8_t value);       // a data store outside the direct-store window
int in(int port);                                    // processor IN
void out(int port, uint8_t value);                   // processor OUT
