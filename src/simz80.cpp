// The Z80 processor of the Nascom 2.
//
// simz80 interprets Z80 code held in the shell's `ram`. It is called once, on
// the processor thread, and returns only when the program executes HALT.
// While it runs, AF, BC, DE, HL, SP and PC live in locals of simz80 and the
// globals are stale; they are written back around the CB and DD/FD hand-over,
// by EX AF,AF' and EXX (into the bank being left), at HALT, and around the
// callback, which may change them.
//
//      simz80 run loop ── unprefixed and ED instructions on the locals
//        │  0xCB ─────────> cb_prefix(HL)        ┐ work on the globals,
//        │  0xDD/0xFD ────> dfd_prefix(ix / iy)  ┘ DD CB / FD CB go on to cb_prefix
//        ├─ loads: plain reads of ram's bytes at any address (byte_at, word_at)
//        ├─ stores: 0x0C01-0xDFFF and all stack stores straight into ram,
//        │          every other address through slow_write (ROM, screen)
//        └─ ports: in(port), out(port, value), 8-bit port numbers
//
// Departures from a real Z80, all deliberate: R never advances, HALT ends the
// run, no interrupt is ever taken, BIT b,(HL) and BIT b,(IX+d) clear flag bits
// 5 and 3, LD A,I/R keep bits 5 and 3, the block I/O instructions set only Z
// and N, and the repeating block instructions finish within one instruction.
#include "simz80.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "z80_bus.h"

uint16_t af[2];
int af_sel;
z80_bank regs[2];
int regs_sel;
uint16_t ir, ix, iy, sp, pc, IFF;

#define ALWAYS_INLINE [[gnu::always_inline]] inline

namespace {

constexpr unsigned FS = 0x80, FZ = 0x40, F5 = 0x20, FH = 0x10, F3 = 0x08, FP = 0x04, FN = 0x02, FC = 0x01;

constexpr uint8_t even_parity(unsigned x) { return (std::popcount(x) & 1) ? 0 : FP; }
template <std::size_t... I>
constexpr std::array<uint8_t, 256> parity_table(std::index_sequence<I...>) { return {even_parity(I)...}; }

}  // namespace

constexpr std::array<uint8_t, 256> partab = parity_table(std::make_index_sequence<256>());

namespace {

// ---- register halves; pairs are kept in 0 to 0xFFFF ----
ALWAYS_INLINE unsigned hi(unsigned rr) { return rr >> 8; }
ALWAYS_INLINE unsigned lo(unsigned rr) { return rr & 0xFF; }
ALWAYS_INLINE void set_hi(unsigned &rr, unsigned v) { rr = (rr & 0x00FF) | (v << 8); }
ALWAYS_INLINE void set_lo(unsigned &rr, unsigned v) { rr = (rr & 0xFF00) | v; }

// ---- memory ----
// Loads. Only the processor thread writes ram while the core runs (the main
// thread just reads it), so the core's own loads race with nothing and need
// not be atomic: they read the bytes that the atomics hold as plain bytes,
// which every compiler turns into single moves, and a little-endian word
// away from the end of memory in one 16-bit load.
static_assert(sizeof(ram[0]) == 1, "ram holds one plain byte per address");
ALWAYS_INLINE const unsigned char *ram_bytes() { return reinterpret_cast<const unsigned char *>(ram); }
ALWAYS_INLINE unsigned byte_at(unsigned a) { return ram_bytes()[a & 0xFFFF]; }
ALWAYS_INLINE unsigned word_at(unsigned a) {
  a &= 0xFFFF;
  if (std::endian::native != std::endian::little || a == 0xFFFF) [[unlikely]]
    return byte_at(a) | (byte_at(a + 1) << 8);
  uint16_t w;
  std::memcpy(&w, ram_bytes() + a, 2);
  return w;
}

// A data store: the RAM between the monitor's first workspace byte and the
// BASIC ROM is written directly; everything else (ROM, video memory, 0x0C00,
// 0xE000) goes through the shell's memory map.
ALWAYS_INLINE void store(unsigned a, unsigned v) {
  a &= 0xFFFF;
  if (a - direct_store_first <= direct_store_last - direct_store_first) ram_set(a, uint8_t(v));
  else slow_write(a, uint8_t(v));
}
ALWAYS_INLINE void store_word(unsigned a, unsigned w) { store(a, w & 0xFF); store(a + 1, (w >> 8) & 0xFF); }

// Stack stores bypass the memory map: a push into ROM changes it. The stack
// pointer may run past 0xFFFF here: every use takes it modulo 65536.
ALWAYS_INLINE void push_bytes(unsigned &sp_, unsigned high, unsigned low) {
  ram_set(sp_ - 1, uint8_t(high));
  sp_ -= 2;
  ram_set(sp_, uint8_t(low));
}
ALWAYS_INLINE void push(unsigned &sp_, unsigned w) { push_bytes(sp_, w >> 8, w & 0xFF); }
ALWAYS_INLINE unsigned pop(unsigned &sp_) {
  unsigned w = word_at(sp_);
  sp_ += 2;
  return w;
}
// EX (SP),rr: both bytes read first, then the register stored as a stack store.
ALWAYS_INLINE unsigned ex_sp(unsigned sp_, unsigned w) {
  unsigned old = word_at(sp_);
  ram_set(sp_ + 1, uint8_t(w >> 8));
  ram_set(sp_, uint8_t(w));
  return old;
}

// ---- flag rules ----
// The carry vector a ^ b ^ exact_result holds in bit i the carry (or borrow)
// into bit i: bit 4 is H, bit 8 is C, bit 8 ^ bit 7 is signed overflow.

// Z for the byte r: r - 1 has bit 8 set only when r is 0.
ALWAYS_INLINE unsigned zero8(unsigned r) { return ((r - 1) >> 2) & FZ; }
// S, 5 and 3 copied from the byte r, and Z.
ALWAYS_INLINE unsigned sz53(unsigned r) { return (r & (FS | F5 | F3)) | zero8(r); }
// P/V of an 8-bit addition or subtraction: carry vector bit 8 XOR bit 7,
// which adding 0x80 leaves in bit 8.
ALWAYS_INLINE unsigned overflow8(unsigned cv) { return ((cv + 0x80) >> 6) & FP; }

// 8-bit addition rule: A = A + b + c.
ALWAYS_INLINE void add8(unsigned &a, unsigned &f, unsigned b, unsigned c) {
  unsigned s = a + b + c, cv = a ^ b ^ s;
  a = s & 0xFF;
  f = (s & (FS | F5 | F3)) | zero8(a) | (cv & FH) | overflow8(cv) | (cv >> 8);
}
// 8-bit subtraction rule: A = A - b - c.
ALWAYS_INLINE void sub8(unsigned &a, unsigned &f, unsigned b, unsigned c) {
  unsigned s = a - b - c, cv = a ^ b ^ s;
  a = s & 0xFF;
  f = (s & (FS | F5 | F3)) | zero8(a) | (cv & FH) | overflow8(cv) | FN | ((cv >> 8) & FC);
}
// Comparison rule: the subtraction's flags, A kept, bits 5 and 3 from the operand.
ALWAYS_INLINE void cp8(unsigned a, unsigned &f, unsigned b) {
  unsigned s = a - b, cv = a ^ b ^ s;
  f = (s & FS) | zero8(s & 0xFF) | (b & (F5 | F3)) | (cv & FH) | overflow8(cv) | FN | ((cv >> 8) & FC);
}
// Logic rule: A = r, H given (1 for AND), parity in P/V, N and C clear.
ALWAYS_INLINE void logic8(unsigned &a, unsigned &f, unsigned r, unsigned h) { a = r; f = sz53(r) | partab[r] | h; }
ALWAYS_INLINE void and8(unsigned &a, unsigned &f, unsigned b) { logic8(a, f, a & b, FH); }
ALWAYS_INLINE void xor8(unsigned &a, unsigned &f, unsigned b) { logic8(a, f, a ^ b, 0); }
ALWAYS_INLINE void or8(unsigned &a, unsigned &f, unsigned b) { logic8(a, f, a | b, 0); }

// Increment and decrement rules, from the new byte r, C kept. Of the bits the
// step flipped, old ^ r, bit 4 is H (the carry or borrow into bit 4), and bit
// 7 flipped without bit 8 is P/V (the step across 0x7F/0x80): overflow8.
ALWAYS_INLINE unsigned inc_flags(unsigned f, unsigned r) {
  unsigned flipped = (r - 1) ^ r;
  return (f & FC) | sz53(r) | (flipped & FH) | overflow8(flipped);
}
ALWAYS_INLINE unsigned dec_flags(unsigned f, unsigned r) {
  unsigned flipped = (r + 1) ^ r;
  return (f & FC) | sz53(r) | (flipped & FH) | overflow8(flipped) | FN;
}
ALWAYS_INLINE unsigned inc8(unsigned &f, unsigned v) { unsigned r = (v + 1) & 0xFF; f = inc_flags(f, r); return r; }
ALWAYS_INLINE unsigned dec8(unsigned &f, unsigned v) { unsigned r = (v - 1) & 0xFF; f = dec_flags(f, r); return r; }
// INC and DEC of a pair's high byte step the whole pair by 0x100.
ALWAYS_INLINE void inc_hi(unsigned &f, unsigned &rr) { rr = (rr + 0x100) & 0xFFFF; f = inc_flags(f, hi(rr)); }
ALWAYS_INLINE void dec_hi(unsigned &f, unsigned &rr) { rr = (rr - 0x100) & 0xFFFF; f = dec_flags(f, hi(rr)); }

// 16-bit addition rule (ADD HL/IX/IY,rr): S, Z, P/V kept; 5 and 3 from the
// high byte, H from carry vector bit 12, taken together one byte down.
ALWAYS_INLINE unsigned add16(unsigned &f, unsigned a, unsigned b) {
  unsigned s = a + b, cv = a ^ b ^ s;
  f = (f & (FS | FZ | FP)) | (((s & 0x2800) | (cv & 0x1000)) >> 8) | (s >> 16);
  return s & 0xFFFF;
}
// 16-bit add-with-carry and subtract-with-borrow rules (ADC/SBC HL,rr).
ALWAYS_INLINE unsigned adc16(unsigned &f, unsigned a, unsigned b) {
  unsigned s = a + b + (f & FC), cv = a ^ b ^ s, r = s & 0xFFFF;
  f = ((r >> 8) & (FS | F5 | F3)) | (r ? 0 : FZ) | ((cv >> 8) & FH) | (((cv ^ (cv >> 1)) >> 13) & FP) | (cv >> 16);
  return r;
}
ALWAYS_INLINE unsigned sbc16(unsigned &f, unsigned a, unsigned b) {
  unsigned s = a - b - (f & FC), cv = a ^ b ^ s, r = s & 0xFFFF;
  f = ((r >> 8) & (FS | F5 | F3)) | (r ? 0 : FZ) | ((cv >> 8) & FH) | (((cv ^ (cv >> 1)) >> 13) & FP) | FN |
      ((cv >> 16) & FC);
  return r;
}

// Accumulator rotation rule: A = r, S Z P/V kept, 5 and 3 from r, C = bit moved out.
ALWAYS_INLINE void rota(unsigned &a, unsigned &f, unsigned r, unsigned c) {
  a = r;
  f = (f & (FS | FZ | FP)) | (r & (F5 | F3)) | c;
}

// Parity rule (IN r,(C), RRD, RLD, and the CB rotates and shifts): C from `c`.
ALWAYS_INLINE unsigned parity_flags(unsigned v, unsigned c) { return sz53(v) | partab[v] | (c & FC); }

// Block transfer rule for the byte m moved last: 5 and 3 from A + m (bit 1 gives bit 5).
ALWAYS_INLINE void ldx_flags(unsigned a, unsigned &f, unsigned m, unsigned bc) {
  unsigned n = a + m;
  f = (f & (FS | FZ | FC)) | (n & F3) | ((n << 4) & F5) | (bc ? FP : 0);
}
// Block compare rule for the byte m compared last: 5 and 3 from A - m - H.
ALWAYS_INLINE void cpx_flags(unsigned a, unsigned &f, unsigned m, unsigned bc) {
  unsigned d = a - m, h = (a ^ m ^ d) & FH, n = d - (h >> 4);
  f = (f & FC) | (d & FS) | ((d & 0xFF) ? 0 : FZ) | h | (n & F3) | ((n << 4) & F5) | (bc ? FP : 0) | FN;
}
// Block input/output: only Z (new B is 0) and N change.
ALWAYS_INLINE void iox_flags(unsigned &f, unsigned b) { f = (f & ~FZ) | (b ? 0 : FZ) | FN; }

ALWAYS_INLINE void daa(unsigned &a, unsigned &f) {
  unsigned lo4 = a & 0x0F, corr = ((f & FH) || lo4 > 9) ? 0x06 : 0, c = f & FC, h;
  if (c || a > 0x99) { corr |= 0x60; c = FC; }
  if (f & FN) { h = ((f & FH) && lo4 <= 5) ? FH : 0; a = (a - corr) & 0xFF; }
  else        { h = lo4 > 9 ? FH : 0; a = (a + corr) & 0xFF; }
  f = sz53(a) | partab[a] | h | (f & FN) | c;
}

ALWAYS_INLINE unsigned rel(unsigned pc_, unsigned e) { return pc_ + 2 + unsigned(int8_t(e)); }

}  // namespace

// One CB instruction. `pc` points at the sub-opcode; `addr` is what field 6
// means: HL from the run loop, IX+d or IY+d from dfd_prefix.
void cb_prefix(uint16_t addr) {
  unsigned op = byte_at(pc);
  pc = uint16_t(pc + 1);
  unsigned A = af[af_sel] >> 8, F = af[af_sel] & 0xFF;
  unsigned BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
  unsigned field = op & 7, y = (op >> 3) & 7, v;
  switch (field) {
    case 0: v = hi(BC); break;
    case 1: v = lo(BC); break;
    case 2: v = hi(DE); break;
    case 3: v = lo(DE); break;
    case 4: v = hi(HL); break;
    case 5: v = lo(HL); break;
    case 6: v = byte_at(addr); break;
    default: v = A; break;
  }
  unsigned r = v, c_in = F & FC;
  switch (op >> 6) {
    case 0: {
      unsigned c;
      switch (y) {
        case 0: c = v >> 7; r = ((v << 1) | c) & 0xFF; break;             // RLC
        case 1: c = v & 1; r = (v >> 1) | (c << 7); break;                 // RRC
        case 2: c = v >> 7; r = ((v << 1) | c_in) & 0xFF; break;          // RL
        case 3: c = v & 1; r = (v >> 1) | (c_in << 7); break;              // RR
        case 4: c = v >> 7; r = (v << 1) & 0xFF; break;                    // SLA
        case 5: c = v & 1; r = (v >> 1) | (v & 0x80); break;               // SRA
        case 6: c = v >> 7; r = ((v << 1) | 1) & 0xFF; break;             // SLL
        default: c = v & 1; r = v >> 1; break;                                      // SRL
      }
      F = parity_flags(r, c);
      break;
    }
    case 1: {                                                              // BIT y
      // The memory form clears bits 5 and 3; a real Z80 copies them from an
      // internal address latch that this core does not model.
      unsigned set = v & (1u << y);
      F = (F & FC) | FH | (set ? 0 : FZ | FP) | (set & FS) | (field == 6 ? 0 : v & (F5 | F3));
      break;
    }
    case 2: r = v & ~(1u << y); break;                                     // RES y
    default: r = v | (1u << y); break;                                              // SET y
  }
  switch (field) {
    case 0: set_hi(BC, r); break;
    case 1: set_lo(BC, r); break;
    case 2: set_hi(DE, r); break;
    case 3: set_lo(DE, r); break;
    case 4: set_hi(HL, r); break;
    case 5: set_lo(HL, r); break;
    case 6: store(addr, r); break;                                         // BIT writes back too
    default: A = r; break;
  }
  af[af_sel] = uint16_t((A << 8) | F);
  regs[regs_sel] = {uint16_t(BC), uint16_t(DE), uint16_t(HL)};
}

// One DD or FD instruction; the caller passes ix or iy and stores the result
// back, so the same code serves both. `pc` points at the sub-opcode. A
// sub-opcode without an index form leaves pc on it: the prefix then acted as
// a one-byte instruction of its own and the run loop executes the byte next.
uint16_t dfd_prefix(uint16_t index_in) {
  unsigned index = index_in, p = pc, x = byte_at(p);
  unsigned A = af[af_sel] >> 8, F = af[af_sel] & 0xFF;
  unsigned BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl, SP = sp;
  unsigned ea = (index + unsigned(int8_t(byte_at(p + 1)))) & 0xFFFF;  // for the (IX+d) forms
  switch (x) {
    case 0x09: index = add16(F, index, BC); pc = uint16_t(p + 1); break;            // ADD IX,BC
    case 0x19: index = add16(F, index, DE); pc = uint16_t(p + 1); break;            // ADD IX,DE
    case 0x29: index = add16(F, index, index); pc = uint16_t(p + 1); break;         // ADD IX,IX
    case 0x39: index = add16(F, index, SP & 0xFFFF); pc = uint16_t(p + 1); break;   // ADD IX,SP
    case 0x21: index = uint16_t(word_at(p + 1)); pc = uint16_t(p + 3); break;       // LD IX,nn
    case 0x22: store_word(word_at(p + 1), index); pc = uint16_t(p + 3); break;      // LD (nn),IX
    case 0x2A: index = uint16_t(word_at(word_at(p + 1))); pc = uint16_t(p + 3); break;  // LD IX,(nn)
    case 0x23: index = uint16_t(index + 1); pc = uint16_t(p + 1); break;            // INC IX
    case 0x2B: index = uint16_t(index - 1); pc = uint16_t(p + 1); break;            // DEC IX
    case 0x24: set_hi(index, inc8(F, hi(index))); pc = uint16_t(p + 1); break;      // INC IXH
    case 0x25: set_hi(index, dec8(F, hi(index))); pc = uint16_t(p + 1); break;      // DEC IXH
    case 0x2C: set_lo(index, inc8(F, lo(index))); pc = uint16_t(p + 1); break;      // INC IXL
    case 0x2D: set_lo(index, dec8(F, lo(index))); pc = uint16_t(p + 1); break;      // DEC IXL
    case 0x26: set_hi(index, byte_at(p + 1)); pc = uint16_t(p + 2); break;          // LD IXH,n
    case 0x2E: set_lo(index, byte_at(p + 1)); pc = uint16_t(p + 2); break;          // LD IXL,n
    case 0x34: store(ea, inc8(F, byte_at(ea))); pc = uint16_t(p + 2); break;        // INC (IX+d)
    case 0x35: store(ea, dec8(F, byte_at(ea))); pc = uint16_t(p + 2); break;        // DEC (IX+d)
    case 0x36: store(ea, byte_at(p + 2)); pc = uint16_t(p + 3); break;              // LD (IX+d),n
    case 0x44: set_hi(BC, hi(index)); pc = uint16_t(p + 1); break;                  // LD B,IXH
    case 0x45: set_hi(BC, lo(index)); pc = uint16_t(p + 1); break;                  // LD B,IXL
    case 0x46: set_hi(BC, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD B,(IX+d)
    case 0x4C: set_lo(BC, hi(index)); pc = uint16_t(p + 1); break;                  // LD C,IXH
    case 0x4D: set_lo(BC, lo(index)); pc = uint16_t(p + 1); break;                  // LD C,IXL
    case 0x4E: set_lo(BC, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD C,(IX+d)
    case 0x54: set_hi(DE, hi(index)); pc = uint16_t(p + 1); break;                  // LD D,IXH
    case 0x55: set_hi(DE, lo(index)); pc = uint16_t(p + 1); break;                  // LD D,IXL
    case 0x56: set_hi(DE, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD D,(IX+d)
    case 0x5C: set_lo(DE, hi(index)); pc = uint16_t(p + 1); break;                  // LD E,IXH
    case 0x5D: set_lo(DE, lo(index)); pc = uint16_t(p + 1); break;                  // LD E,IXL
    case 0x5E: set_lo(DE, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD E,(IX+d)
    case 0x60: set_hi(index, hi(BC)); pc = uint16_t(p + 1); break;                  // LD IXH,B
    case 0x61: set_hi(index, lo(BC)); pc = uint16_t(p + 1); break;                  // LD IXH,C
    case 0x62: set_hi(index, hi(DE)); pc = uint16_t(p + 1); break;                  // LD IXH,D
    case 0x63: set_hi(index, lo(DE)); pc = uint16_t(p + 1); break;                  // LD IXH,E
    case 0x64: pc = uint16_t(p + 1); break;                                         // LD IXH,IXH
    case 0x65: set_hi(index, lo(index)); pc = uint16_t(p + 1); break;               // LD IXH,IXL
    case 0x66: set_hi(HL, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD H,(IX+d)
    case 0x67: set_hi(index, A); pc = uint16_t(p + 1); break;                       // LD IXH,A
    case 0x68: set_lo(index, hi(BC)); pc = uint16_t(p + 1); break;                  // LD IXL,B
    case 0x69: set_lo(index, lo(BC)); pc = uint16_t(p + 1); break;                  // LD IXL,C
    case 0x6A: set_lo(index, hi(DE)); pc = uint16_t(p + 1); break;                  // LD IXL,D
    case 0x6B: set_lo(index, lo(DE)); pc = uint16_t(p + 1); break;                  // LD IXL,E
    case 0x6C: set_lo(index, hi(index)); pc = uint16_t(p + 1); break;               // LD IXL,IXH
    case 0x6D: pc = uint16_t(p + 1); break;                                         // LD IXL,IXL
    case 0x6E: set_lo(HL, byte_at(ea)); pc = uint16_t(p + 2); break;                // LD L,(IX+d)
    case 0x6F: set_lo(index, A); pc = uint16_t(p + 1); break;                       // LD IXL,A
    case 0x70: store(ea, hi(BC)); pc = uint16_t(p + 2); break;                      // LD (IX+d),B
    case 0x71: store(ea, lo(BC)); pc = uint16_t(p + 2); break;                      // LD (IX+d),C
    case 0x72: store(ea, hi(DE)); pc = uint16_t(p + 2); break;                      // LD (IX+d),D
    case 0x73: store(ea, lo(DE)); pc = uint16_t(p + 2); break;                      // LD (IX+d),E
    case 0x74: store(ea, hi(HL)); pc = uint16_t(p + 2); break;                      // LD (IX+d),H
    case 0x75: store(ea, lo(HL)); pc = uint16_t(p + 2); break;                      // LD (IX+d),L
    case 0x77: store(ea, A); pc = uint16_t(p + 2); break;                           // LD (IX+d),A
    case 0x7C: A = hi(index); pc = uint16_t(p + 1); break;                          // LD A,IXH
    case 0x7D: A = lo(index); pc = uint16_t(p + 1); break;                          // LD A,IXL
    case 0x7E: A = byte_at(ea); pc = uint16_t(p + 2); break;                        // LD A,(IX+d)
    case 0x84: add8(A, F, hi(index), 0); pc = uint16_t(p + 1); break;               // ADD A,IXH
    case 0x85: add8(A, F, lo(index), 0); pc = uint16_t(p + 1); break;               // ADD A,IXL
    case 0x86: add8(A, F, byte_at(ea), 0); pc = uint16_t(p + 2); break;             // ADD A,(IX+d)
    case 0x8C: add8(A, F, hi(index), F & FC); pc = uint16_t(p + 1); break;          // ADC A,IXH
    case 0x8D: add8(A, F, lo(index), F & FC); pc = uint16_t(p + 1); break;          // ADC A,IXL
    case 0x8E: add8(A, F, byte_at(ea), F & FC); pc = uint16_t(p + 2); break;        // ADC A,(IX+d)
    case 0x94: sub8(A, F, hi(index), 0); pc = uint16_t(p + 1); break;               // SUB IXH
    case 0x95: sub8(A, F, lo(index), 0); pc = uint16_t(p + 1); break;               // SUB IXL
    case 0x96: sub8(A, F, byte_at(ea), 0); pc = uint16_t(p + 2); break;             // SUB (IX+d)
    case 0x9C: sub8(A, F, hi(index), F & FC); pc = uint16_t(p + 1); break;          // SBC A,IXH
    case 0x9D: sub8(A, F, lo(index), F & FC); pc = uint16_t(p + 1); break;          // SBC A,IXL
    case 0x9E: sub8(A, F, byte_at(ea), F & FC); pc = uint16_t(p + 2); break;        // SBC A,(IX+d)
    case 0xA4: and8(A, F, hi(index)); pc = uint16_t(p + 1); break;                  // AND IXH
    case 0xA5: and8(A, F, lo(index)); pc = uint16_t(p + 1); break;                  // AND IXL
    case 0xA6: and8(A, F, byte_at(ea)); pc = uint16_t(p + 2); break;                // AND (IX+d)
    case 0xAC: xor8(A, F, hi(index)); pc = uint16_t(p + 1); break;                  // XOR IXH
    case 0xAD: xor8(A, F, lo(index)); pc = uint16_t(p + 1); break;                  // XOR IXL
    case 0xAE: xor8(A, F, byte_at(ea)); pc = uint16_t(p + 2); break;                // XOR (IX+d)
    case 0xB4: or8(A, F, hi(index)); pc = uint16_t(p + 1); break;                   // OR IXH
    case 0xB5: or8(A, F, lo(index)); pc = uint16_t(p + 1); break;                   // OR IXL
    case 0xB6: or8(A, F, byte_at(ea)); pc = uint16_t(p + 2); break;                 // OR (IX+d)
    case 0xBC: cp8(A, F, hi(index)); pc = uint16_t(p + 1); break;                   // CP IXH
    case 0xBD: cp8(A, F, lo(index)); pc = uint16_t(p + 1); break;                   // CP IXL
    case 0xBE: cp8(A, F, byte_at(ea)); pc = uint16_t(p + 2); break;                 // CP (IX+d)
    case 0xCB: pc = uint16_t(p + 2); cb_prefix(uint16_t(ea)); return index_in;      // DD CB d op: registers written by cb_prefix
    case 0xE1: index = pop(SP); pc = uint16_t(p + 1); break;                        // POP IX
    case 0xE3: index = ex_sp(SP, index); pc = uint16_t(p + 1); break;               // EX (SP),IX
    case 0xE5: push(SP, index); pc = uint16_t(p + 1); break;                        // PUSH IX
    case 0xE9: pc = index; break;                                                   // JP (IX)
    case 0xF9: SP = index; pc = uint16_t(p + 1); break;                             // LD SP,IX
    default: return index_in;                                                       // no index form
  }
  af[af_sel] = uint16_t((A << 8) | F);
  regs[regs_sel] = {uint16_t(BC), uint16_t(DE), uint16_t(HL)};
  sp = uint16_t(SP);
  return uint16_t(index);
}

// These work on the run loop's working registers A, F, BC, DE, HL, SP, PC.
// Around the CB and DD/FD hand-over the prefix functions see current globals.
#define WRITE_BACK() \
  (af[af_sel] = uint16_t((A << 8) | F), regs[regs_sel] = {uint16_t(BC), uint16_t(DE), uint16_t(HL)}, sp = uint16_t(SP))
#define RELOAD()                                                                      \
  (A = af[af_sel] >> 8, F = af[af_sel] & 0xFF, BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl, \
   SP = sp, PC = pc)
#define JR_IF(taken) (PC = (taken) ? rel(PC, byte_at(PC + 1)) : PC + 2)
#define JP_IF(taken) (PC = (taken) ? word_at(PC + 1) : PC + 3)
// CALL reads nn before the push, which may overwrite it.
#define CALL_IF(taken)                                                   \
  do {                                                                   \
    if (taken) {                                                         \
      unsigned nn = word_at(PC + 1);                                     \
      push(SP, PC + 3);                                                  \
      PC = nn;                                                           \
    } else {                                                             \
      PC += 3;                                                           \
    }                                                                    \
  } while (0)
#define RET_IF(taken) (PC = (taken) ? pop(SP) : PC + 1)
#define RST(target) (push(SP, PC + 1), PC = (target))

// The opcode switch. With GCC and Clang each handler ends in a dispatch of
// its own, through a table of the handlers' label addresses: no jump back to a
// shared loop head, and the host predicts each handler's successor on its own.
// Other compilers (or -DSIMZ80_PLAIN_SWITCH) get the same code as a switch,
// in a for (;;) that only tells them no handler falls out of it.
// NEXT counts the instruction just done for the pacing and goes on to the next.
#if defined(__GNUC__) && !defined(SIMZ80_PLAIN_SWITCH)
#define SIMZ80_THREADED 1
#define OP(n) op_##n
#define OPCODE_SWITCH(op) goto *handler[op];
#define DISPATCH goto *handler[byte_at(PC)]
#else
#define SIMZ80_THREADED 0
#define OP(n) case n
#define OPCODE_SWITCH(op) dispatch: for (;;) switch (op)
#define DISPATCH goto dispatch
#endif
#define NEXT do { if (--left == 0) [[unlikely]] goto pace; DISPATCH; } while (0)

// The register file made current for the pacing callback, out of line: done
// in the run loop itself, the stores cost the whole loop registers.
[[gnu::noinline]] static void store_registers(unsigned A, unsigned F, unsigned BC, unsigned DE, unsigned HL,
                                              unsigned SP, unsigned PC) {
  af[af_sel] = uint16_t((A << 8) | F);
  regs[regs_sel] = {uint16_t(BC), uint16_t(DE), uint16_t(HL)};
  sp = uint16_t(SP);
  pc = uint16_t(PC);
}

int simz80(uint16_t start, int count, int (*callback)()) {
  unsigned A = af[af_sel] >> 8, F = af[af_sel] & 0xFF;
  unsigned BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
  unsigned SP = sp, PC = start;  // both may run past 0xFFFF: every use takes them modulo 65536
  // Without a callback the countdown starts at 0 and so wraps only after 2^32
  // instructions, where the reload is all that happens: one test per instruction.
  unsigned left = callback ? unsigned(count) : 0;
#if SIMZ80_THREADED
#define ROW(h) &&op_0x##h##0, &&op_0x##h##1, &&op_0x##h##2, &&op_0x##h##3, &&op_0x##h##4, &&op_0x##h##5, \
    &&op_0x##h##6, &&op_0x##h##7, &&op_0x##h##8, &&op_0x##h##9, &&op_0x##h##A, &&op_0x##h##B, &&op_0x##h##C, \
    &&op_0x##h##D, &&op_0x##h##E, &&op_0x##h##F
  static const void *const handler[256] = {ROW(0), ROW(1), ROW(2), ROW(3), ROW(4), ROW(5), ROW(6), ROW(7),
                                           ROW(8), ROW(9), ROW(A), ROW(B), ROW(C), ROW(D), ROW(E), ROW(F)};
#undef ROW
#endif

  NEXT;                          // the first instruction counts too
pace:                            // every count-th instruction
  if (callback) {
    left = unsigned(count);
    // The callback sees the register file as it is and may change it (the
    // page saves and restores the machine there).
    store_registers(A, F, BC, DE, HL, SP, PC);
    int restart = callback();
    RELOAD();
    PC &= restart ? 0 : ~0u;  // a restart continues at 0 and changes nothing else
  }
  OPCODE_SWITCH (byte_at(PC)) {
    OP(0x00): OP(0x40): OP(0x49): OP(0x52): OP(0x5B): OP(0x64): OP(0x6D): OP(0x7F):
      PC += 1; NEXT;                                                        // NOP, LD r,r
    OP(0x01): BC = word_at(PC + 1); PC += 3; NEXT;                                  // LD BC,nn
    OP(0x02): store(BC, A); PC += 1; NEXT;                                          // LD (BC),A
    OP(0x03): BC = (BC + 1) & 0xFFFF; PC += 1; NEXT;                                // INC BC
    OP(0x04): inc_hi(F, BC); PC += 1; NEXT;                                         // INC B
    OP(0x05): dec_hi(F, BC); PC += 1; NEXT;                                         // DEC B
    OP(0x06): set_hi(BC, byte_at(PC + 1)); PC += 2; NEXT;                           // LD B,n
    OP(0x07): { unsigned r = std::rotl(uint8_t(A), 1); rota(A, F, r, r & 1); PC += 1; NEXT; }  // RLCA
    OP(0x08):                                                              // EX AF,AF'
      af[af_sel] = uint16_t((A << 8) | F);
      af_sel ^= 1;
      A = af[af_sel] >> 8, F = af[af_sel] & 0xFF;
      PC += 1; NEXT;
    OP(0x09): HL = add16(F, HL, BC); PC += 1; NEXT;                                 // ADD HL,BC
    OP(0x0A): A = byte_at(BC); PC += 1; NEXT;                                       // LD A,(BC)
    OP(0x0B): BC = (BC - 1) & 0xFFFF; PC += 1; NEXT;                                // DEC BC
    OP(0x0C): set_lo(BC, inc8(F, lo(BC))); PC += 1; NEXT;                           // INC C
    OP(0x0D): set_lo(BC, dec8(F, lo(BC))); PC += 1; NEXT;                           // DEC C
    OP(0x0E): set_lo(BC, byte_at(PC + 1)); PC += 2; NEXT;                           // LD C,n
    OP(0x0F): { unsigned r = std::rotr(uint8_t(A), 1); rota(A, F, r, r >> 7); PC += 1; NEXT; }  // RRCA
    OP(0x10): set_hi(BC, (hi(BC) - 1) & 0xFF); JR_IF(hi(BC) != 0); NEXT;            // DJNZ e
    OP(0x11): DE = word_at(PC + 1); PC += 3; NEXT;                                  // LD DE,nn
    OP(0x12): store(DE, A); PC += 1; NEXT;                                          // LD (DE),A
    OP(0x13): DE = (DE + 1) & 0xFFFF; PC += 1; NEXT;                                // INC DE
    OP(0x14): inc_hi(F, DE); PC += 1; NEXT;                                         // INC D
    OP(0x15): dec_hi(F, DE); PC += 1; NEXT;                                         // DEC D
    OP(0x16): set_hi(DE, byte_at(PC + 1)); PC += 2; NEXT;                           // LD D,n
    OP(0x17): { unsigned a = A; rota(A, F, ((a << 1) | (F & FC)) & 0xFF, a >> 7); PC += 1; NEXT; }  // RLA
    OP(0x18): JR_IF(true); NEXT;                                                    // JR e
    OP(0x19): HL = add16(F, HL, DE); PC += 1; NEXT;                                 // ADD HL,DE
    OP(0x1A): A = byte_at(DE); PC += 1; NEXT;                                       // LD A,(DE)
    OP(0x1B): DE = (DE - 1) & 0xFFFF; PC += 1; NEXT;                                // DEC DE
    OP(0x1C): set_lo(DE, inc8(F, lo(DE))); PC += 1; NEXT;                           // INC E
    OP(0x1D): set_lo(DE, dec8(F, lo(DE))); PC += 1; NEXT;                           // DEC E
    OP(0x1E): set_lo(DE, byte_at(PC + 1)); PC += 2; NEXT;                           // LD E,n
    OP(0x1F): { unsigned a = A; rota(A, F, (a >> 1) | ((F & FC) << 7), a & 1); PC += 1; NEXT; }  // RRA
    OP(0x20): JR_IF(!(F & FZ)); NEXT;                                               // JR NZ,e
    OP(0x21): HL = word_at(PC + 1); PC += 3; NEXT;                                  // LD HL,nn
    OP(0x22): store_word(word_at(PC + 1), HL); PC += 3; NEXT;                       // LD (nn),HL
    OP(0x23): HL = (HL + 1) & 0xFFFF; PC += 1; NEXT;                                // INC HL
    OP(0x24): inc_hi(F, HL); PC += 1; NEXT;                                         // INC H
    OP(0x25): dec_hi(F, HL); PC += 1; NEXT;                                         // DEC H
    OP(0x26): set_hi(HL, byte_at(PC + 1)); PC += 2; NEXT;                           // LD H,n
    OP(0x27): daa(A, F); PC += 1; NEXT;                                             // DAA
    OP(0x28): JR_IF(F & FZ); NEXT;                                                  // JR Z,e
    OP(0x29): HL = add16(F, HL, HL); PC += 1; NEXT;                                 // ADD HL,HL
    OP(0x2A): HL = word_at(word_at(PC + 1)); PC += 3; NEXT;                         // LD HL,(nn)
    OP(0x2B): HL = (HL - 1) & 0xFFFF; PC += 1; NEXT;                                // DEC HL
    OP(0x2C): set_lo(HL, inc8(F, lo(HL))); PC += 1; NEXT;                           // INC L
    OP(0x2D): set_lo(HL, dec8(F, lo(HL))); PC += 1; NEXT;                           // DEC L
    OP(0x2E): set_lo(HL, byte_at(PC + 1)); PC += 2; NEXT;                           // LD L,n
    OP(0x2F): {                                                            // CPL
      A ^= 0xFF;
      F = (F & (FS | FZ | FP | FC)) | (A & (F5 | F3)) | FH | FN;
      PC += 1; NEXT;
    }
    OP(0x30): JR_IF(!(F & FC)); NEXT;                                               // JR NC,e
    OP(0x31): SP = word_at(PC + 1); PC += 3; NEXT;                                  // LD SP,nn
    OP(0x32): store(word_at(PC + 1), A); PC += 3; NEXT;                             // LD (nn),A
    OP(0x33): SP += 1; PC += 1; NEXT;                                               // INC SP
    OP(0x34): store(HL, inc8(F, byte_at(HL))); PC += 1; NEXT;                       // INC (HL)
    OP(0x35): store(HL, dec8(F, byte_at(HL))); PC += 1; NEXT;                       // DEC (HL)
    OP(0x36): store(HL, byte_at(PC + 1)); PC += 2; NEXT;                            // LD (HL),n
    OP(0x37): F = (F & (FS | FZ | FP)) | (A & (F5 | F3)) | FC; PC += 1; NEXT;       // SCF
    OP(0x38): JR_IF(F & FC); NEXT;                                                  // JR C,e
    OP(0x39): HL = add16(F, HL, SP & 0xFFFF); PC += 1; NEXT;                        // ADD HL,SP
    OP(0x3A): A = byte_at(word_at(PC + 1)); PC += 3; NEXT;                          // LD A,(nn)
    OP(0x3B): SP -= 1; PC += 1; NEXT;                                               // DEC SP
    OP(0x3C): A = inc8(F, A); PC += 1; NEXT;                                        // INC A
    OP(0x3D): A = dec8(F, A); PC += 1; NEXT;                                        // DEC A
    OP(0x3E): A = byte_at(PC + 1); PC += 2; NEXT;                                   // LD A,n
    OP(0x3F): {                                                            // CCF
      unsigned c = F & FC;
      F = (F & (FS | FZ | FP)) | (A & (F5 | F3)) | (c << 4) | (c ^ FC);
      PC += 1; NEXT;
    }
    OP(0x41): set_hi(BC, lo(BC)); PC += 1; NEXT;                                    // LD B,C
    OP(0x42): set_hi(BC, hi(DE)); PC += 1; NEXT;                                    // LD B,D
    OP(0x43): set_hi(BC, lo(DE)); PC += 1; NEXT;                                    // LD B,E
    OP(0x44): set_hi(BC, hi(HL)); PC += 1; NEXT;                                    // LD B,H
    OP(0x45): set_hi(BC, lo(HL)); PC += 1; NEXT;                                    // LD B,L
    OP(0x46): set_hi(BC, byte_at(HL)); PC += 1; NEXT;                               // LD B,(HL)
    OP(0x47): set_hi(BC, A); PC += 1; NEXT;                                         // LD B,A
    OP(0x48): set_lo(BC, hi(BC)); PC += 1; NEXT;                                    // LD C,B
    OP(0x4A): set_lo(BC, hi(DE)); PC += 1; NEXT;                                    // LD C,D
    OP(0x4B): set_lo(BC, lo(DE)); PC += 1; NEXT;                                    // LD C,E
    OP(0x4C): set_lo(BC, hi(HL)); PC += 1; NEXT;                                    // LD C,H
    OP(0x4D): set_lo(BC, lo(HL)); PC += 1; NEXT;                                    // LD C,L
    OP(0x4E): set_lo(BC, byte_at(HL)); PC += 1; NEXT;                               // LD C,(HL)
    OP(0x4F): set_lo(BC, A); PC += 1; NEXT;                                         // LD C,A
    OP(0x50): set_hi(DE, hi(BC)); PC += 1; NEXT;                                    // LD D,B
    OP(0x51): set_hi(DE, lo(BC)); PC += 1; NEXT;                                    // LD D,C
    OP(0x53): set_hi(DE, lo(DE)); PC += 1; NEXT;                                    // LD D,E
    OP(0x54): set_hi(DE, hi(HL)); PC += 1; NEXT;                                    // LD D,H
    OP(0x55): set_hi(DE, lo(HL)); PC += 1; NEXT;                                    // LD D,L
    OP(0x56): set_hi(DE, byte_at(HL)); PC += 1; NEXT;                               // LD D,(HL)
    OP(0x57): set_hi(DE, A); PC += 1; NEXT;                                         // LD D,A
    OP(0x58): set_lo(DE, hi(BC)); PC += 1; NEXT;                                    // LD E,B
    OP(0x59): set_lo(DE, lo(BC)); PC += 1; NEXT;                                    // LD E,C
    OP(0x5A): set_lo(DE, hi(DE)); PC += 1; NEXT;                                    // LD E,D
    OP(0x5C): set_lo(DE, hi(HL)); PC += 1; NEXT;                                    // LD E,H
    OP(0x5D): set_lo(DE, lo(HL)); PC += 1; NEXT;                                    // LD E,L
    OP(0x5E): set_lo(DE, byte_at(HL)); PC += 1; NEXT;                               // LD E,(HL)
    OP(0x5F): set_lo(DE, A); PC += 1; NEXT;                                         // LD E,A
    OP(0x60): set_hi(HL, hi(BC)); PC += 1; NEXT;                                    // LD H,B
    OP(0x61): set_hi(HL, lo(BC)); PC += 1; NEXT;                                    // LD H,C
    OP(0x62): set_hi(HL, hi(DE)); PC += 1; NEXT;                                    // LD H,D
    OP(0x63): set_hi(HL, lo(DE)); PC += 1; NEXT;                                    // LD H,E
    OP(0x65): set_hi(HL, lo(HL)); PC += 1; NEXT;                                    // LD H,L
    OP(0x66): set_hi(HL, byte_at(HL)); PC += 1; NEXT;                               // LD H,(HL)
    OP(0x67): set_hi(HL, A); PC += 1; NEXT;                                         // LD H,A
    OP(0x68): set_lo(HL, hi(BC)); PC += 1; NEXT;                                    // LD L,B
    OP(0x69): set_lo(HL, lo(BC)); PC += 1; NEXT;                                    // LD L,C
    OP(0x6A): set_lo(HL, hi(DE)); PC += 1; NEXT;                                    // LD L,D
    OP(0x6B): set_lo(HL, lo(DE)); PC += 1; NEXT;                                    // LD L,E
    OP(0x6C): set_lo(HL, hi(HL)); PC += 1; NEXT;                                    // LD L,H
    OP(0x6E): set_lo(HL, byte_at(HL)); PC += 1; NEXT;                               // LD L,(HL)
    OP(0x6F): set_lo(HL, A); PC += 1; NEXT;                                         // LD L,A
    OP(0x70): store(HL, hi(BC)); PC += 1; NEXT;                                     // LD (HL),B
    OP(0x71): store(HL, lo(BC)); PC += 1; NEXT;                                     // LD (HL),C
    OP(0x72): store(HL, hi(DE)); PC += 1; NEXT;                                     // LD (HL),D
    OP(0x73): store(HL, lo(DE)); PC += 1; NEXT;                                     // LD (HL),E
    OP(0x74): store(HL, hi(HL)); PC += 1; NEXT;                                     // LD (HL),H
    OP(0x75): store(HL, lo(HL)); PC += 1; NEXT;                                     // LD (HL),L
    OP(0x77): store(HL, A); PC += 1; NEXT;                                          // LD (HL),A
    OP(0x78): A = hi(BC); PC += 1; NEXT;                                            // LD A,B
    OP(0x79): A = lo(BC); PC += 1; NEXT;                                            // LD A,C
    OP(0x7A): A = hi(DE); PC += 1; NEXT;                                            // LD A,D
    OP(0x7B): A = lo(DE); PC += 1; NEXT;                                            // LD A,E
    OP(0x7C): A = hi(HL); PC += 1; NEXT;                                            // LD A,H
    OP(0x7D): A = lo(HL); PC += 1; NEXT;                                            // LD A,L
    OP(0x7E): A = byte_at(HL); PC += 1; NEXT;                                       // LD A,(HL)
    OP(0x80): add8(A, F, hi(BC), 0); PC += 1; NEXT;                                 // ADD A,B
    OP(0x81): add8(A, F, lo(BC), 0); PC += 1; NEXT;                                 // ADD A,C
    OP(0x82): add8(A, F, hi(DE), 0); PC += 1; NEXT;                                 // ADD A,D
    OP(0x83): add8(A, F, lo(DE), 0); PC += 1; NEXT;                                 // ADD A,E
    OP(0x84): add8(A, F, hi(HL), 0); PC += 1; NEXT;                                 // ADD A,H
    OP(0x85): add8(A, F, lo(HL), 0); PC += 1; NEXT;                                 // ADD A,L
    OP(0x86): add8(A, F, byte_at(HL), 0); PC += 1; NEXT;                            // ADD A,(HL)
    OP(0x87): add8(A, F, A, 0); PC += 1; NEXT;                                      // ADD A,A
    OP(0x88): add8(A, F, hi(BC), F & FC); PC += 1; NEXT;                            // ADC A,B
    OP(0x89): add8(A, F, lo(BC), F & FC); PC += 1; NEXT;                            // ADC A,C
    OP(0x8A): add8(A, F, hi(DE), F & FC); PC += 1; NEXT;                            // ADC A,D
    OP(0x8B): add8(A, F, lo(DE), F & FC); PC += 1; NEXT;                            // ADC A,E
    OP(0x8C): add8(A, F, hi(HL), F & FC); PC += 1; NEXT;                            // ADC A,H
    OP(0x8D): add8(A, F, lo(HL), F & FC); PC += 1; NEXT;                            // ADC A,L
    OP(0x8E): add8(A, F, byte_at(HL), F & FC); PC += 1; NEXT;                       // ADC A,(HL)
    OP(0x8F): add8(A, F, A, F & FC); PC += 1; NEXT;                                 // ADC A,A
    OP(0x90): sub8(A, F, hi(BC), 0); PC += 1; NEXT;                                 // SUB B
    OP(0x91): sub8(A, F, lo(BC), 0); PC += 1; NEXT;                                 // SUB C
    OP(0x92): sub8(A, F, hi(DE), 0); PC += 1; NEXT;                                 // SUB D
    OP(0x93): sub8(A, F, lo(DE), 0); PC += 1; NEXT;                                 // SUB E
    OP(0x94): sub8(A, F, hi(HL), 0); PC += 1; NEXT;                                 // SUB H
    OP(0x95): sub8(A, F, lo(HL), 0); PC += 1; NEXT;                                 // SUB L
    OP(0x96): sub8(A, F, byte_at(HL), 0); PC += 1; NEXT;                            // SUB (HL)
    OP(0x97): sub8(A, F, A, 0); PC += 1; NEXT;                                      // SUB A
    OP(0x98): sub8(A, F, hi(BC), F & FC); PC += 1; NEXT;                            // SBC A,B
    OP(0x99): sub8(A, F, lo(BC), F & FC); PC += 1; NEXT;                            // SBC A,C
    OP(0x9A): sub8(A, F, hi(DE), F & FC); PC += 1; NEXT;                            // SBC A,D
    OP(0x9B): sub8(A, F, lo(DE), F & FC); PC += 1; NEXT;                            // SBC A,E
    OP(0x9C): sub8(A, F, hi(HL), F & FC); PC += 1; NEXT;                            // SBC A,H
    OP(0x9D): sub8(A, F, lo(HL), F & FC); PC += 1; NEXT;                            // SBC A,L
    OP(0x9E): sub8(A, F, byte_at(HL), F & FC); PC += 1; NEXT;                       // SBC A,(HL)
    OP(0x9F): sub8(A, F, A, F & FC); PC += 1; NEXT;                                 // SBC A,A
    OP(0xA0): and8(A, F, hi(BC)); PC += 1; NEXT;                                    // AND B
    OP(0xA1): and8(A, F, lo(BC)); PC += 1; NEXT;                                    // AND C
    OP(0xA2): and8(A, F, hi(DE)); PC += 1; NEXT;                                    // AND D
    OP(0xA3): and8(A, F, lo(DE)); PC += 1; NEXT;                                    // AND E
    OP(0xA4): and8(A, F, hi(HL)); PC += 1; NEXT;                                    // AND H
    OP(0xA5): and8(A, F, lo(HL)); PC += 1; NEXT;                                    // AND L
    OP(0xA6): and8(A, F, byte_at(HL)); PC += 1; NEXT;                               // AND (HL)
    OP(0xA7): and8(A, F, A); PC += 1; NEXT;                                         // AND A
    OP(0xA8): xor8(A, F, hi(BC)); PC += 1; NEXT;                                    // XOR B
    OP(0xA9): xor8(A, F, lo(BC)); PC += 1; NEXT;                                    // XOR C
    OP(0xAA): xor8(A, F, hi(DE)); PC += 1; NEXT;                                    // XOR D
    OP(0xAB): xor8(A, F, lo(DE)); PC += 1; NEXT;                                    // XOR E
    OP(0xAC): xor8(A, F, hi(HL)); PC += 1; NEXT;                                    // XOR H
    OP(0xAD): xor8(A, F, lo(HL)); PC += 1; NEXT;                                    // XOR L
    OP(0xAE): xor8(A, F, byte_at(HL)); PC += 1; NEXT;                               // XOR (HL)
    OP(0xAF): xor8(A, F, A); PC += 1; NEXT;                                         // XOR A
    OP(0xB0): or8(A, F, hi(BC)); PC += 1; NEXT;                                     // OR B
    OP(0xB1): or8(A, F, lo(BC)); PC += 1; NEXT;                                     // OR C
    OP(0xB2): or8(A, F, hi(DE)); PC += 1; NEXT;                                     // OR D
    OP(0xB3): or8(A, F, lo(DE)); PC += 1; NEXT;                                     // OR E
    OP(0xB4): or8(A, F, hi(HL)); PC += 1; NEXT;                                     // OR H
    OP(0xB5): or8(A, F, lo(HL)); PC += 1; NEXT;                                     // OR L
    OP(0xB6): or8(A, F, byte_at(HL)); PC += 1; NEXT;                                // OR (HL)
    OP(0xB7): or8(A, F, A); PC += 1; NEXT;                                          // OR A
    OP(0xB8): cp8(A, F, hi(BC)); PC += 1; NEXT;                                     // CP B
    OP(0xB9): cp8(A, F, lo(BC)); PC += 1; NEXT;                                     // CP C
    OP(0xBA): cp8(A, F, hi(DE)); PC += 1; NEXT;                                     // CP D
    OP(0xBB): cp8(A, F, lo(DE)); PC += 1; NEXT;                                     // CP E
    OP(0xBC): cp8(A, F, hi(HL)); PC += 1; NEXT;                                     // CP H
    OP(0xBD): cp8(A, F, lo(HL)); PC += 1; NEXT;                                     // CP L
    OP(0xBE): cp8(A, F, byte_at(HL)); PC += 1; NEXT;                                // CP (HL)
    OP(0xBF): cp8(A, F, A); PC += 1; NEXT;                                          // CP A
    OP(0x76):                                                              // HALT
      pc = uint16_t(PC + 1);
      WRITE_BACK();
      return pc;
    OP(0xC0): RET_IF(!(F & FZ)); NEXT;                                              // RET NZ
    OP(0xC1): BC = pop(SP); PC += 1; NEXT;                                          // POP BC
    OP(0xC2): JP_IF(!(F & FZ)); NEXT;                                               // JP NZ,nn
    OP(0xC3): JP_IF(true); NEXT;                                                    // JP nn
    OP(0xC4): CALL_IF(!(F & FZ)); NEXT;                                             // CALL NZ,nn
    OP(0xC5): push(SP, BC); PC += 1; NEXT;                                          // PUSH BC
    OP(0xC6): add8(A, F, byte_at(PC + 1), 0); PC += 2; NEXT;                        // ADD A,n
    OP(0xC7): RST(0x00); NEXT;                                                      // RST 00
    OP(0xC8): RET_IF(F & FZ); NEXT;                                                 // RET Z
    OP(0xC9): RET_IF(true); NEXT;                                                   // RET
    OP(0xCA): JP_IF(F & FZ); NEXT;                                                  // JP Z,nn
    OP(0xCB):                                                              // CB prefix
      pc = uint16_t(PC + 1);
      WRITE_BACK();
      cb_prefix(HL);
      RELOAD();
      NEXT;
    OP(0xCC): CALL_IF(F & FZ); NEXT;                                                // CALL Z,nn
    OP(0xCD): CALL_IF(true); NEXT;                                                  // CALL nn
    OP(0xCE): add8(A, F, byte_at(PC + 1), F & FC); PC += 2; NEXT;                   // ADC A,n
    OP(0xCF): RST(0x08); NEXT;                                                      // RST 08
    OP(0xD0): RET_IF(!(F & FC)); NEXT;                                              // RET NC
    OP(0xD1): DE = pop(SP); PC += 1; NEXT;                                          // POP DE
    OP(0xD2): JP_IF(!(F & FC)); NEXT;                                               // JP NC,nn
    OP(0xD3): out(byte_at(PC + 1), uint8_t(A)); PC += 2; NEXT;                      // OUT (n),A
    OP(0xD4): CALL_IF(!(F & FC)); NEXT;                                             // CALL NC,nn
    OP(0xD5): push(SP, DE); PC += 1; NEXT;                                          // PUSH DE
    OP(0xD6): sub8(A, F, byte_at(PC + 1), 0); PC += 2; NEXT;                        // SUB n
    OP(0xD7): RST(0x10); NEXT;                                                      // RST 10
    OP(0xD8): RET_IF(F & FC); NEXT;                                                 // RET C
    OP(0xD9):                                                              // EXX
      regs[regs_sel] = {uint16_t(BC), uint16_t(DE), uint16_t(HL)};
      regs_sel ^= 1;
      BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
      PC += 1; NEXT;
    OP(0xDA): JP_IF(F & FC); NEXT;                                                  // JP C,nn
    OP(0xDB): A = in(byte_at(PC + 1)) & 0xFF; PC += 2; NEXT;                        // IN A,(n)
    OP(0xDC): CALL_IF(F & FC); NEXT;                                                // CALL C,nn
    OP(0xDD):                                                              // DD prefix: IX
      pc = uint16_t(PC + 1);
      WRITE_BACK();
      ix = dfd_prefix(ix);
      RELOAD();
      NEXT;
    OP(0xDE): sub8(A, F, byte_at(PC + 1), F & FC); PC += 2; NEXT;                   // SBC A,n
    OP(0xDF): RST(0x18); NEXT;                                                      // RST 18
    OP(0xE0): RET_IF(!(F & FP)); NEXT;                                              // RET PO
    OP(0xE1): HL = pop(SP); PC += 1; NEXT;                                          // POP HL
    OP(0xE2): JP_IF(!(F & FP)); NEXT;                                               // JP PO,nn
    OP(0xE3): HL = ex_sp(SP, HL); PC += 1; NEXT;                                    // EX (SP),HL
    OP(0xE4): CALL_IF(!(F & FP)); NEXT;                                             // CALL PO,nn
    OP(0xE5): push(SP, HL); PC += 1; NEXT;                                          // PUSH HL
    OP(0xE6): and8(A, F, byte_at(PC + 1)); PC += 2; NEXT;                           // AND n
    OP(0xE7): RST(0x20); NEXT;                                                      // RST 20
    OP(0xE8): RET_IF(F & FP); NEXT;                                                 // RET PE
    OP(0xE9): PC = HL; NEXT;                                                        // JP (HL)
    OP(0xEA): JP_IF(F & FP); NEXT;                                                  // JP PE,nn
    OP(0xEB): std::swap(DE, HL); PC += 1; NEXT;                                     // EX DE,HL
    OP(0xEC): CALL_IF(F & FP); NEXT;                                                // CALL PE,nn
    OP(0xED): {                                                            // ED group
      unsigned s = byte_at(PC + 1);
      switch (s) {
      case 0x40: { unsigned v = in(lo(BC)) & 0xFF; set_hi(BC, v); F = parity_flags(v, F); PC += 2; break; }  // IN B,(C)
      case 0x48: { unsigned v = in(lo(BC)) & 0xFF; set_lo(BC, v); F = parity_flags(v, F); PC += 2; break; }  // IN C,(C)
      case 0x50: { unsigned v = in(lo(BC)) & 0xFF; set_hi(DE, v); F = parity_flags(v, F); PC += 2; break; }  // IN D,(C)
      case 0x58: { unsigned v = in(lo(BC)) & 0xFF; set_lo(DE, v); F = parity_flags(v, F); PC += 2; break; }  // IN E,(C)
      case 0x60: { unsigned v = in(lo(BC)) & 0xFF; set_hi(HL, v); F = parity_flags(v, F); PC += 2; break; }  // IN H,(C)
      case 0x68: { unsigned v = in(lo(BC)) & 0xFF; set_lo(HL, v); F = parity_flags(v, F); PC += 2; break; }  // IN L,(C)
      case 0x70: { unsigned v = in(lo(BC)) & 0xFF; F = parity_flags(v, F); PC += 2; break; }  // IN (C)
      case 0x78: { unsigned v = in(lo(BC)) & 0xFF; A = v; F = parity_flags(v, F); PC += 2; break; }  // IN A,(C)
      case 0x41: out(lo(BC), uint8_t(hi(BC))); PC += 2; break;                      // OUT (C),B
      case 0x49: out(lo(BC), uint8_t(lo(BC))); PC += 2; break;                      // OUT (C),C
      case 0x51: out(lo(BC), uint8_t(hi(DE))); PC += 2; break;                      // OUT (C),D
      case 0x59: out(lo(BC), uint8_t(lo(DE))); PC += 2; break;                      // OUT (C),E
      case 0x61: out(lo(BC), uint8_t(hi(HL))); PC += 2; break;                      // OUT (C),H
      case 0x69: out(lo(BC), uint8_t(lo(HL))); PC += 2; break;                      // OUT (C),L
      case 0x71: out(lo(BC), 0); PC += 2; break;                                    // OUT (C),0
      case 0x79: out(lo(BC), uint8_t(A)); PC += 2; break;                           // OUT (C),A
      case 0x42: HL = sbc16(F, HL, BC); PC += 2; break;                             // SBC HL,BC
      case 0x52: HL = sbc16(F, HL, DE); PC += 2; break;                             // SBC HL,DE
      case 0x62: HL = sbc16(F, HL, HL); PC += 2; break;                             // SBC HL,HL
      case 0x72: HL = sbc16(F, HL, SP & 0xFFFF); PC += 2; break;                             // SBC HL,SP
      case 0x4A: HL = adc16(F, HL, BC); PC += 2; break;                             // ADC HL,BC
      case 0x5A: HL = adc16(F, HL, DE); PC += 2; break;                             // ADC HL,DE
      case 0x6A: HL = adc16(F, HL, HL); PC += 2; break;                             // ADC HL,HL
      case 0x7A: HL = adc16(F, HL, SP & 0xFFFF); PC += 2; break;                             // ADC HL,SP
      case 0x43: store_word(word_at(PC + 2), BC); PC += 4; break;                   // LD (nn),BC
      case 0x53: store_word(word_at(PC + 2), DE); PC += 4; break;                   // LD (nn),DE
      case 0x63: store_word(word_at(PC + 2), HL); PC += 4; break;                   // LD (nn),HL
      case 0x73: store_word(word_at(PC + 2), SP); PC += 4; break;                   // LD (nn),SP
      case 0x4B: BC = word_at(word_at(PC + 2)); PC += 4; break;                     // LD BC,(nn)
      case 0x5B: DE = word_at(word_at(PC + 2)); PC += 4; break;                     // LD DE,(nn)
      case 0x6B: HL = word_at(word_at(PC + 2)); PC += 4; break;                     // LD HL,(nn)
      case 0x7B: SP = word_at(word_at(PC + 2)); PC += 4; break;                     // LD SP,(nn)
      case 0x44: { unsigned a = A; A = 0; sub8(A, F, a, 0); PC += 2; break; }       // NEG
      case 0x45: case 0x4D: IFF |= IFF >> 1; PC = pop(SP); break;                   // RETN, RETI
      case 0x46: case 0x56: case 0x5E: PC += 2; break;                              // IM 0/1/2: no interrupts here
      case 0x47: ir = uint16_t((A << 8) | lo(ir)); PC += 2; break;                  // LD I,A
      case 0x4F: ir = uint16_t((ir & 0xFF00) | A); PC += 2; break;                  // LD R,A
      case 0x57: case 0x5F: {                                               // LD A,I; LD A,R
        // Bits 5 and 3 are kept, not copied from the value as on a real Z80.
        unsigned v = s == 0x57 ? hi(ir) : lo(ir);
        A = v;
        F = (v & FS) | (v ? 0 : FZ) | (F & (F5 | F3 | FC)) | ((IFF & 2) ? FP : 0);
        PC += 2; break;
      }
      case 0x67: {                                                          // RRD
        unsigned m = byte_at(HL), a = A;
        store(HL, ((a & 0x0F) << 4) | (m >> 4));
        a = (a & 0xF0) | (m & 0x0F);
        A = a;
        F = parity_flags(a, F);
        PC += 2; break;
      }
      case 0x6F: {                                                          // RLD
        unsigned m = byte_at(HL), a = A;
        store(HL, ((m & 0x0F) << 4) | (a & 0x0F));
        a = (a & 0xF0) | (m >> 4);
        A = a;
        F = parity_flags(a, F);
        PC += 2; break;
      }
      case 0xA0: case 0xA8: case 0xB0: case 0xB8: {                         // LDI, LDD, LDIR, LDDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1, m;
        do {
          m = byte_at(HL);
          store(DE, m);
          HL = uint16_t(HL + step), DE = uint16_t(DE + step), BC = (BC - 1) & 0xFFFF;
        } while ((s & 0x10) && BC != 0);
        ldx_flags(A, F, m, BC);
        PC += 2; break;
      }
      case 0xA1: case 0xA9: case 0xB1: case 0xB9: {                         // CPI, CPD, CPIR, CPDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1, m;
        do {
          m = byte_at(HL);
          HL = uint16_t(HL + step), BC = (BC - 1) & 0xFFFF;
        } while ((s & 0x10) && BC != 0 && m != A);
        cpx_flags(A, F, m, BC);
        PC += 2; break;
      }
      case 0xA2: case 0xAA: case 0xB2: case 0xBA: {                         // INI, IND, INIR, INDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1;
        do {
          store(HL, in(lo(BC)) & 0xFF);
          HL = (HL + step) & 0xFFFF;
          set_hi(BC, (hi(BC) - 1) & 0xFF);
        } while ((s & 0x10) && hi(BC) != 0);
        iox_flags(F, hi(BC));
        PC += 2; break;
      }
      case 0xA3: case 0xAB: case 0xB3: case 0xBB: {                         // OUTI, OUTD, OTIR, OTDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1;
        do {
          out(lo(BC), byte_at(HL));
          HL = (HL + step) & 0xFFFF;
          set_hi(BC, (hi(BC) - 1) & 0xFF);
        } while ((s & 0x10) && hi(BC) != 0);
        iox_flags(F, hi(BC));
        PC += 2; break;
      }
      case 0x4C: case 0x4E: case 0x54: case 0x55: case 0x5C: case 0x5D: case 0x64: case 0x65:
      case 0x66: case 0x6C: case 0x6D: case 0x6E: case 0x74: case 0x75: case 0x76: case 0x77:
      case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        PC += 1; break;                 // undefined in 0x40-0x7F: the second byte runs on its own
      default:
        PC += 2; break;                 // every other undefined second byte: a two-byte no-op
      }
      NEXT;
    }
    OP(0xEE): xor8(A, F, byte_at(PC + 1)); PC += 2; NEXT;                           // XOR n
    OP(0xEF): RST(0x28); NEXT;                                                      // RST 28
    OP(0xF0): RET_IF(!(F & FS)); NEXT;                                              // RET P
    OP(0xF1): F = byte_at(SP), A = byte_at(SP + 1), SP += 2; PC += 1; NEXT;         // POP AF
    OP(0xF2): JP_IF(!(F & FS)); NEXT;                                               // JP P,nn
    OP(0xF3): IFF = 0; PC += 1; NEXT;                                               // DI
    OP(0xF4): CALL_IF(!(F & FS)); NEXT;                                             // CALL P,nn
    OP(0xF5): push_bytes(SP, A, F); PC += 1; NEXT;                                  // PUSH AF
    OP(0xF6): or8(A, F, byte_at(PC + 1)); PC += 2; NEXT;                            // OR n
    OP(0xF7): RST(0x30); NEXT;                                                      // RST 30
    OP(0xF8): RET_IF(F & FS); NEXT;                                                 // RET M
    OP(0xF9): SP = HL; PC += 1; NEXT;                                               // LD SP,HL
    OP(0xFA): JP_IF(F & FS); NEXT;                                                  // JP M,nn
    OP(0xFB): IFF = 3; PC += 1; NEXT;                                               // EI
    OP(0xFC): CALL_IF(F & FS); NEXT;                                                // CALL M,nn
    OP(0xFD):                                                              // FD prefix: IY
      pc = uint16_t(PC + 1);
      WRITE_BACK();
      iy = dfd_prefix(iy);
      RELOAD();
      NEXT;
    OP(0xFE): cp8(A, F, byte_at(PC + 1)); PC += 2; NEXT;                            // CP n
    OP(0xFF): RST(0x38); NEXT;                                                      // RST 38
  }
}
