// The Z80 processor of the Nascom 2.
//
// simz80 interprets Z80 code held in the shell's `ram`. It is called once, on
// the processor thread, and returns only when the program executes HALT.
// While it runs, AF, BC, DE, HL, SP and PC live in locals of simz80 and the
// globals are stale; they are written back around the CB and DD/FD hand-over,
// by EX AF,AF' and EXX (into the bank being left) and at HALT.
//
//      simz80 run loop ── unprefixed and ED instructions on the locals
//        │  0xCB ─────────> cb_prefix(HL)        ┐ work on the globals,
//        │  0xDD/0xFD ────> dfd_prefix(ix / iy)  ┘ DD CB / FD CB go on to cb_prefix
//        ├─ loads: ram_get at any address
//        ├─ stores: 0x0C01-0xDFFF and all stack stores straight into ram,
//        │          every other address through slow_write (ROM, screen)
//        └─ ports: in(port), out(port, value), 8-bit port numbers
//
// Departures from a real Z80, all deliberate: R never advances, HALT ends the
// run, no interrupt is ever taken, BIT b,(HL) and BIT b,(IX+d) clear flag bits
// 5 and 3, LD A,I/R keep bits 5 and 3, the block I/O instructions set only Z
// and N, and the repeating block instructions finish within one instruction.
#include "simz80.h"

#include <bit>
#include <utility>

#include "ostrel.h"

uint16_t af[2];
int af_sel;
z80_bank regs[2];
int regs_sel;
uint16_t ir, ix, iy, sp, pc, IFF;

namespace {

constexpr unsigned FS = 0x80, FZ = 0x40, F5 = 0x20, FH = 0x10, F3 = 0x08, FP = 0x04, FN = 0x02, FC = 0x01;

constexpr uint8_t even_parity(unsigned x) { return (std::popcount(x) & 1) ? 0 : FP; }
template <std::size_t... I>
constexpr std::array<uint8_t, 256> parity_table(std::index_sequence<I...>) { return {even_parity(I)...}; }

}  // namespace

constexpr std::array<uint8_t, 256> partab = parity_table(std::make_index_sequence<256>());

namespace {

// ---- register halves ----
inline unsigned hi(unsigned rr) { return rr >> 8; }
inline unsigned lo(unsigned rr) { return rr & 0xFF; }
inline void set_hi(uint16_t &rr, unsigned v) { rr = uint16_t((rr & 0x00FF) | (v << 8)); }
inline void set_lo(uint16_t &rr, unsigned v) { rr = uint16_t((rr & 0xFF00) | v); }

// ---- memory ----
inline unsigned word_at(unsigned a) { return ram_get(a) | (ram_get(a + 1) << 8); }

// A data store: the RAM between the monitor's first workspace byte and the
// BASIC ROM is written directly; everything else (ROM, video memory, 0x0C00,
// 0xE000) goes through the shell's memory map.
inline void store(unsigned a, unsigned v) {
  a &= 0xFFFF;
  if (a - 0x0C01 <= 0xDFFF - 0x0C01) ram_set(a, uint8_t(v));
  else slow_write(a, uint8_t(v));
}
inline void store_word(unsigned a, unsigned w) { store(a, w & 0xFF); store(a + 1, w >> 8); }

// Stack stores bypass the memory map: a push into ROM changes it.
inline void push(uint16_t &sp_, unsigned w) {
  ram_set(sp_ - 1, uint8_t(w >> 8));
  sp_ = uint16_t(sp_ - 2);
  ram_set(sp_, uint8_t(w));
}
inline uint16_t pop(uint16_t &sp_) {
  unsigned w = word_at(sp_);
  sp_ = uint16_t(sp_ + 2);
  return uint16_t(w);
}
// EX (SP),rr: both bytes read first, then the register stored as a stack store.
inline uint16_t ex_sp(unsigned sp_, unsigned w) {
  unsigned old = word_at(sp_);
  ram_set(sp_ + 1, uint8_t(w >> 8));
  ram_set(sp_, uint8_t(w));
  return uint16_t(old);
}

// ---- flag rules ----
// The carry vector a ^ b ^ exact_result holds in bit i the carry (or borrow)
// into bit i: bit 4 is H, bit 8 is C, bit 8 ^ bit 7 is signed overflow.

inline unsigned sz53(unsigned r) { return (r & (FS | F5 | F3)) | (r ? 0 : FZ); }

// 8-bit addition rule: A = A + b + c.
inline void add8(uint16_t &af_, unsigned b, unsigned c) {
  unsigned a = af_ >> 8, s = a + b + c, cv = a ^ b ^ s, r = s & 0xFF;
  af_ = uint16_t((r << 8) | sz53(r) | (cv & FH) | (((cv >> 6) ^ (cv >> 5)) & FP) | (cv >> 8));
}
// 8-bit subtraction rule: A = A - b - c.
inline void sub8(uint16_t &af_, unsigned b, unsigned c) {
  unsigned a = af_ >> 8, s = a - b - c, cv = a ^ b ^ s, r = s & 0xFF;
  af_ = uint16_t((r << 8) | sz53(r) | (cv & FH) | (((cv >> 6) ^ (cv >> 5)) & FP) | FN | ((cv >> 8) & FC));
}
// Comparison rule: the subtraction's flags, A kept, bits 5 and 3 from the operand.
inline void cp8(uint16_t &af_, unsigned b) {
  unsigned a = af_ >> 8, s = a - b, cv = a ^ b ^ s, r = s & 0xFF;
  af_ = uint16_t((af_ & 0xFF00) | (r & FS) | (r ? 0 : FZ) | (b & (F5 | F3)) | (cv & FH) |
                 (((cv >> 6) ^ (cv >> 5)) & FP) | FN | ((cv >> 8) & FC));
}
// Logic rule: A = r, H given (1 for AND), parity in P/V, N and C clear.
inline void logic8(uint16_t &af_, unsigned r, unsigned h) { af_ = uint16_t((r << 8) | sz53(r) | partab[r] | h); }
inline void and8(uint16_t &af_, unsigned b) { logic8(af_, (af_ >> 8) & b, FH); }
inline void xor8(uint16_t &af_, unsigned b) { logic8(af_, (af_ >> 8) ^ b, 0); }
inline void or8(uint16_t &af_, unsigned b) { logic8(af_, (af_ >> 8) | b, 0); }

// Increment and decrement rules: return the new byte, C kept.
inline unsigned inc8(uint16_t &af_, unsigned v) {
  unsigned r = (v + 1) & 0xFF;
  af_ = uint16_t((af_ & (0xFF00 | FC)) | sz53(r) | ((r & 0x0F) ? 0 : FH) | (r == 0x80 ? FP : 0));
  return r;
}
inline unsigned dec8(uint16_t &af_, unsigned v) {
  unsigned r = (v - 1) & 0xFF;
  af_ = uint16_t((af_ & (0xFF00 | FC)) | sz53(r) | ((r & 0x0F) == 0x0F ? FH : 0) | (r == 0x7F ? FP : 0) | FN);
  return r;
}

// 16-bit addition rule (ADD HL/IX/IY,rr): S, Z, P/V kept; 5 and 3 from the high byte.
inline uint16_t add16(uint16_t &af_, unsigned a, unsigned b) {
  unsigned s = a + b, cv = a ^ b ^ s;
  af_ = uint16_t((af_ & (0xFF00 | FS | FZ | FP)) | ((s >> 8) & (F5 | F3)) | ((cv >> 8) & FH) | (s >> 16));
  return uint16_t(s);
}
// 16-bit add-with-carry and subtract-with-borrow rules (ADC/SBC HL,rr).
inline uint16_t adc16(uint16_t &af_, unsigned a, unsigned b) {
  unsigned s = a + b + (af_ & FC), cv = a ^ b ^ s, r = s & 0xFFFF;
  af_ = uint16_t((af_ & 0xFF00) | ((r >> 8) & (FS | F5 | F3)) | (r ? 0 : FZ) | ((cv >> 8) & FH) |
                 (((cv >> 14) ^ (cv >> 13)) & FP) | (cv >> 16));
  return uint16_t(r);
}
inline uint16_t sbc16(uint16_t &af_, unsigned a, unsigned b) {
  unsigned s = a - b - (af_ & FC), cv = a ^ b ^ s, r = s & 0xFFFF;
  af_ = uint16_t((af_ & 0xFF00) | ((r >> 8) & (FS | F5 | F3)) | (r ? 0 : FZ) | ((cv >> 8) & FH) |
                 (((cv >> 14) ^ (cv >> 13)) & FP) | FN | ((cv >> 16) & FC));
  return uint16_t(r);
}

// Accumulator rotation rule: A = r, S Z P/V kept, 5 and 3 from r, C = bit moved out.
inline void rota(uint16_t &af_, unsigned r, unsigned c) {
  af_ = uint16_t((r << 8) | (af_ & (FS | FZ | FP)) | (r & (F5 | F3)) | c);
}

// Parity rule (IN r,(C), RRD, RLD, and the CB rotates and shifts): C kept.
inline unsigned parity_flags(unsigned v, unsigned f) { return sz53(v) | partab[v] | (f & FC); }

// Block transfer rule for the byte m moved last: 5 and 3 from A + m (bit 1 gives bit 5).
inline void ldx_flags(uint16_t &af_, unsigned m, unsigned bc) {
  unsigned n = (af_ >> 8) + m;
  af_ = uint16_t((af_ & (0xFF00 | FS | FZ | FC)) | (n & F3) | ((n << 4) & F5) | (bc ? FP : 0));
}
// Block compare rule for the byte m compared last: 5 and 3 from A - m - H.
inline void cpx_flags(uint16_t &af_, unsigned m, unsigned bc) {
  unsigned a = af_ >> 8, d = a - m, h = (a ^ m ^ d) & FH, n = d - (h >> 4);
  af_ = uint16_t((af_ & (0xFF00 | FC)) | (d & FS) | ((d & 0xFF) ? 0 : FZ) | h | (n & F3) | ((n << 4) & F5) |
                 (bc ? FP : 0) | FN);
}
// Block input/output: only Z (new B is 0) and N change.
inline void iox_flags(uint16_t &af_, unsigned b) {
  af_ = uint16_t((af_ & ~unsigned(FZ)) | (b ? 0 : FZ) | FN);
}

inline void daa(uint16_t &af_) {
  unsigned a = af_ >> 8, f = af_ & 0xFF, lo4 = a & 0x0F;
  unsigned corr = ((f & FH) || lo4 > 9) ? 0x06 : 0;
  unsigned c = f & FC;
  if (c || a > 0x99) { corr |= 0x60; c = FC; }
  unsigned h;
  if (f & FN) { a = (a - corr) & 0xFF; h = ((f & FH) && lo4 <= 5) ? FH : 0; }
  else        { a = (a + corr) & 0xFF; h = lo4 > 9 ? FH : 0; }
  af_ = uint16_t((a << 8) | sz53(a) | partab[a] | h | (f & FN) | c);
}

inline unsigned rel(unsigned pc_, unsigned e) { return pc_ + 2 + unsigned(int8_t(e)); }

}  // namespace

// One CB instruction. `pc` points at the sub-opcode; `addr` is what field 6
// means: HL from the run loop, IX+d or IY+d from dfd_prefix.
void cb_prefix(uint16_t addr) {
  unsigned op = ram_get(pc);
  pc = uint16_t(pc + 1);
  uint16_t &AF = af[af_sel];
  z80_bank &rb = regs[regs_sel];
  unsigned field = op & 7, y = (op >> 3) & 7, v;
  switch (field) {
    case 0: v = hi(rb.bc); break;
    case 1: v = lo(rb.bc); break;
    case 2: v = hi(rb.de); break;
    case 3: v = lo(rb.de); break;
    case 4: v = hi(rb.hl); break;
    case 5: v = lo(rb.hl); break;
    case 6: v = ram_get(addr); break;
    default: v = hi(AF); break;
  }
  unsigned r = v, c_in = AF & FC;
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
        default: c = v & 1; r = v >> 1; break;                             // SRL
      }
      AF = uint16_t((AF & 0xFF00) | parity_flags(r, c));
      break;
    }
    case 1: {                                                              // BIT y
      // The memory form clears bits 5 and 3; a real Z80 copies them from an
      // internal address latch that this core does not model.
      unsigned set = v & (1u << y);
      AF = uint16_t((AF & (0xFF00 | FC)) | FH | (set ? 0 : FZ | FP) | (set & FS) |
                    (field == 6 ? 0 : v & (F5 | F3)));
      break;
    }
    case 2: r = v & ~(1u << y); break;                                     // RES y
    default: r = v | (1u << y); break;                                     // SET y
  }
  switch (field) {
    case 0: set_hi(rb.bc, r); break;
    case 1: set_lo(rb.bc, r); break;
    case 2: set_hi(rb.de, r); break;
    case 3: set_lo(rb.de, r); break;
    case 4: set_hi(rb.hl, r); break;
    case 5: set_lo(rb.hl, r); break;
    case 6: store(addr, r); break;                                         // BIT writes back too
    default: set_hi(AF, r); break;
  }
}

// One DD or FD instruction; the caller passes ix or iy and stores the result
// back, so the same code serves both. `pc` points at the sub-opcode. A
// sub-opcode without an index form leaves pc on it: the prefix then acted as
// a one-byte instruction of its own and the run loop executes the byte next.
uint16_t dfd_prefix(uint16_t index) {
  unsigned p = pc, x = ram_get(p);
  uint16_t &AF = af[af_sel];
  z80_bank &rb = regs[regs_sel];
  unsigned ea = (index + unsigned(int8_t(ram_get(p + 1)))) & 0xFFFF;  // for the (IX+d) forms
  switch (x) {
    case 0x09: index = add16(AF, index, rb.bc); pc = uint16_t(p + 1); break;  // ADD IX,BC
    case 0x19: index = add16(AF, index, rb.de); pc = uint16_t(p + 1); break;  // ADD IX,DE
    case 0x29: index = add16(AF, index, index); pc = uint16_t(p + 1); break;  // ADD IX,IX
    case 0x39: index = add16(AF, index, sp); pc = uint16_t(p + 1); break;     // ADD IX,SP
    case 0x21: index = uint16_t(word_at(p + 1)); pc = uint16_t(p + 3); break;       // LD IX,nn
    case 0x22: store_word(word_at(p + 1), index); pc = uint16_t(p + 3); break;      // LD (nn),IX
    case 0x2A: index = uint16_t(word_at(word_at(p + 1))); pc = uint16_t(p + 3); break;  // LD IX,(nn)
    case 0x23: index = uint16_t(index + 1); pc = uint16_t(p + 1); break;               // INC IX
    case 0x2B: index = uint16_t(index - 1); pc = uint16_t(p + 1); break;               // DEC IX
    case 0x24: set_hi(index, inc8(AF, hi(index))); pc = uint16_t(p + 1); break;       // INC IXH
    case 0x25: set_hi(index, dec8(AF, hi(index))); pc = uint16_t(p + 1); break;       // DEC IXH
    case 0x2C: set_lo(index, inc8(AF, lo(index))); pc = uint16_t(p + 1); break;       // INC IXL
    case 0x2D: set_lo(index, dec8(AF, lo(index))); pc = uint16_t(p + 1); break;       // DEC IXL
    case 0x26: set_hi(index, ram_get(p + 1)); pc = uint16_t(p + 2); break;            // LD IXH,n
    case 0x2E: set_lo(index, ram_get(p + 1)); pc = uint16_t(p + 2); break;            // LD IXL,n
    case 0x34: store(ea, inc8(AF, ram_get(ea))); pc = uint16_t(p + 2); break;         // INC (IX+d)
    case 0x35: store(ea, dec8(AF, ram_get(ea))); pc = uint16_t(p + 2); break;         // DEC (IX+d)
    case 0x36: store(ea, ram_get(p + 2)); pc = uint16_t(p + 3); break;                // LD (IX+d),n
    case 0x44: set_hi(rb.bc, hi(index)); pc = uint16_t(p + 1); break; // LD B,IXH
    case 0x45: set_hi(rb.bc, lo(index)); pc = uint16_t(p + 1); break; // LD B,IXL
    case 0x46: set_hi(rb.bc, ram_get(ea)); pc = uint16_t(p + 2); break; // LD B,(IX+d)
    case 0x4C: set_lo(rb.bc, hi(index)); pc = uint16_t(p + 1); break; // LD C,IXH
    case 0x4D: set_lo(rb.bc, lo(index)); pc = uint16_t(p + 1); break; // LD C,IXL
    case 0x4E: set_lo(rb.bc, ram_get(ea)); pc = uint16_t(p + 2); break; // LD C,(IX+d)
    case 0x54: set_hi(rb.de, hi(index)); pc = uint16_t(p + 1); break; // LD D,IXH
    case 0x55: set_hi(rb.de, lo(index)); pc = uint16_t(p + 1); break; // LD D,IXL
    case 0x56: set_hi(rb.de, ram_get(ea)); pc = uint16_t(p + 2); break; // LD D,(IX+d)
    case 0x5C: set_lo(rb.de, hi(index)); pc = uint16_t(p + 1); break; // LD E,IXH
    case 0x5D: set_lo(rb.de, lo(index)); pc = uint16_t(p + 1); break; // LD E,IXL
    case 0x5E: set_lo(rb.de, ram_get(ea)); pc = uint16_t(p + 2); break; // LD E,(IX+d)
    case 0x60: set_hi(index, hi(rb.bc)); pc = uint16_t(p + 1); break; // LD IXH,B
    case 0x61: set_hi(index, lo(rb.bc)); pc = uint16_t(p + 1); break; // LD IXH,C
    case 0x62: set_hi(index, hi(rb.de)); pc = uint16_t(p + 1); break; // LD IXH,D
    case 0x63: set_hi(index, lo(rb.de)); pc = uint16_t(p + 1); break; // LD IXH,E
    case 0x64: pc = uint16_t(p + 1); break; // LD IXH,IXH
    case 0x65: set_hi(index, lo(index)); pc = uint16_t(p + 1); break; // LD IXH,IXL
    case 0x66: set_hi(rb.hl, ram_get(ea)); pc = uint16_t(p + 2); break; // LD H,(IX+d)
    case 0x67: set_hi(index, hi(AF)); pc = uint16_t(p + 1); break; // LD IXH,A
    case 0x68: set_lo(index, hi(rb.bc)); pc = uint16_t(p + 1); break; // LD IXL,B
    case 0x69: set_lo(index, lo(rb.bc)); pc = uint16_t(p + 1); break; // LD IXL,C
    case 0x6A: set_lo(index, hi(rb.de)); pc = uint16_t(p + 1); break; // LD IXL,D
    case 0x6B: set_lo(index, lo(rb.de)); pc = uint16_t(p + 1); break; // LD IXL,E
    case 0x6C: set_lo(index, hi(index)); pc = uint16_t(p + 1); break; // LD IXL,IXH
    case 0x6D: pc = uint16_t(p + 1); break; // LD IXL,IXL
    case 0x6E: set_lo(rb.hl, ram_get(ea)); pc = uint16_t(p + 2); break; // LD L,(IX+d)
    case 0x6F: set_lo(index, hi(AF)); pc = uint16_t(p + 1); break; // LD IXL,A
    case 0x70: store(ea, hi(rb.bc)); pc = uint16_t(p + 2); break; // LD (IX+d),B
    case 0x71: store(ea, lo(rb.bc)); pc = uint16_t(p + 2); break; // LD (IX+d),C
    case 0x72: store(ea, hi(rb.de)); pc = uint16_t(p + 2); break; // LD (IX+d),D
    case 0x73: store(ea, lo(rb.de)); pc = uint16_t(p + 2); break; // LD (IX+d),E
    case 0x74: store(ea, hi(rb.hl)); pc = uint16_t(p + 2); break; // LD (IX+d),H
    case 0x75: store(ea, lo(rb.hl)); pc = uint16_t(p + 2); break; // LD (IX+d),L
    case 0x77: store(ea, hi(AF)); pc = uint16_t(p + 2); break; // LD (IX+d),A
    case 0x7C: set_hi(AF, hi(index)); pc = uint16_t(p + 1); break; // LD A,IXH
    case 0x7D: set_hi(AF, lo(index)); pc = uint16_t(p + 1); break; // LD A,IXL
    case 0x7E: set_hi(AF, ram_get(ea)); pc = uint16_t(p + 2); break; // LD A,(IX+d)
    case 0x84: add8(AF, hi(index), 0); pc = uint16_t(p + 1); break; // ADD A,IXH
    case 0x85: add8(AF, lo(index), 0); pc = uint16_t(p + 1); break; // ADD A,IXL
    case 0x86: add8(AF, ram_get(ea), 0); pc = uint16_t(p + 2); break; // ADD A,(IX+d)
    case 0x8C: add8(AF, hi(index), AF & FC); pc = uint16_t(p + 1); break; // ADC A,IXH
    case 0x8D: add8(AF, lo(index), AF & FC); pc = uint16_t(p + 1); break; // ADC A,IXL
    case 0x8E: add8(AF, ram_get(ea), AF & FC); pc = uint16_t(p + 2); break; // ADC A,(IX+d)
    case 0x94: sub8(AF, hi(index), 0); pc = uint16_t(p + 1); break; // SUB IXH
    case 0x95: sub8(AF, lo(index), 0); pc = uint16_t(p + 1); break; // SUB IXL
    case 0x96: sub8(AF, ram_get(ea), 0); pc = uint16_t(p + 2); break; // SUB (IX+d)
    case 0x9C: sub8(AF, hi(index), AF & FC); pc = uint16_t(p + 1); break; // SBC A,IXH
    case 0x9D: sub8(AF, lo(index), AF & FC); pc = uint16_t(p + 1); break; // SBC A,IXL
    case 0x9E: sub8(AF, ram_get(ea), AF & FC); pc = uint16_t(p + 2); break; // SBC A,(IX+d)
    case 0xA4: and8(AF, hi(index)); pc = uint16_t(p + 1); break; // AND IXH
    case 0xA5: and8(AF, lo(index)); pc = uint16_t(p + 1); break; // AND IXL
    case 0xA6: and8(AF, ram_get(ea)); pc = uint16_t(p + 2); break; // AND (IX+d)
    case 0xAC: xor8(AF, hi(index)); pc = uint16_t(p + 1); break; // XOR IXH
    case 0xAD: xor8(AF, lo(index)); pc = uint16_t(p + 1); break; // XOR IXL
    case 0xAE: xor8(AF, ram_get(ea)); pc = uint16_t(p + 2); break; // XOR (IX+d)
    case 0xB4: or8(AF, hi(index)); pc = uint16_t(p + 1); break; // OR IXH
    case 0xB5: or8(AF, lo(index)); pc = uint16_t(p + 1); break; // OR IXL
    case 0xB6: or8(AF, ram_get(ea)); pc = uint16_t(p + 2); break; // OR (IX+d)
    case 0xBC: cp8(AF, hi(index)); pc = uint16_t(p + 1); break; // CP IXH
    case 0xBD: cp8(AF, lo(index)); pc = uint16_t(p + 1); break; // CP IXL
    case 0xBE: cp8(AF, ram_get(ea)); pc = uint16_t(p + 2); break; // CP (IX+d)
    case 0xCB: pc = uint16_t(p + 2); cb_prefix(uint16_t(ea)); break;                  // DD CB d op
    case 0xE1: index = pop(sp); pc = uint16_t(p + 1); break;                           // POP IX
    case 0xE3: index = ex_sp(sp, index); pc = uint16_t(p + 1); break;                  // EX (SP),IX
    case 0xE5: push(sp, index); pc = uint16_t(p + 1); break;                           // PUSH IX
    case 0xE9: pc = index; break;                                                      // JP (IX)
    case 0xF9: sp = index; pc = uint16_t(p + 1); break;                                // LD SP,IX
    default: break;                                                                    // no index form
  }
  return index;
}

int simz80(uint16_t start, int count, int (*callback)()) {
  uint16_t AF = af[af_sel], BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
  uint16_t SP = sp, PC = start;
  int left = count;

  // Around the CB and DD/FD hand-over the prefix functions see current globals.
  auto write_back = [&] {
    af[af_sel] = AF;
    regs[regs_sel] = {BC, DE, HL};
    sp = SP;
  };
  auto reload = [&] {
    AF = af[af_sel];
    BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
    SP = sp, PC = pc;
  };
  auto jr_if = [&](bool taken) { PC = uint16_t(taken ? rel(PC, ram_get(PC + 1)) : PC + 2); };
  auto jp_if = [&](bool taken) { PC = uint16_t(taken ? word_at(PC + 1) : PC + 3); };
  auto call_if = [&](bool taken) {
    unsigned nn = word_at(PC + 1);  // read before the push, which may overwrite it
    if (taken) { push(SP, PC + 3); PC = uint16_t(nn); }
    else PC = uint16_t(PC + 3);
  };
  auto ret_if = [&](bool taken) { PC = taken ? pop(SP) : uint16_t(PC + 1); };
  auto rst = [&](unsigned target) { push(SP, PC + 1); PC = uint16_t(target); };

  for (;;) {
    if (callback && --left == 0) {
      left = count;
      if (callback()) PC = 0;
    }
    switch (ram_get(PC)) {
    case 0x00: case 0x40: case 0x49: case 0x52: case 0x5B: case 0x64: case 0x6D: case 0x7F:
      PC += 1; break;                                                       // NOP, LD r,r
    case 0x01: BC = uint16_t(word_at(PC + 1)); PC += 3; break;              // LD BC,nn
    case 0x02: store(BC, hi(AF)); PC += 1; break;                           // LD (BC),A
    case 0x03: BC += 1; PC += 1; break;                                     // INC BC
    case 0x04: set_hi(BC, inc8(AF, hi(BC))); PC += 1; break;               // INC B
    case 0x05: set_hi(BC, dec8(AF, hi(BC))); PC += 1; break;               // DEC B
    case 0x06: set_hi(BC, ram_get(PC + 1)); PC += 2; break;                 // LD B,n
    case 0x07: { unsigned a = hi(AF), c = a >> 7; rota(AF, ((a << 1) | c) & 0xFF, c); PC += 1; break; }  // RLCA
    case 0x08: af[af_sel] = AF; af_sel ^= 1; AF = af[af_sel]; PC += 1; break;  // EX AF,AF'
    case 0x09: HL = add16(AF, HL, BC); PC += 1; break;                      // ADD HL,BC
    case 0x0A: set_hi(AF, ram_get(BC)); PC += 1; break;                     // LD A,(BC)
    case 0x0B: BC -= 1; PC += 1; break;                                     // DEC BC
    case 0x0C: set_lo(BC, inc8(AF, lo(BC))); PC += 1; break;               // INC C
    case 0x0D: set_lo(BC, dec8(AF, lo(BC))); PC += 1; break;               // DEC C
    case 0x0E: set_lo(BC, ram_get(PC + 1)); PC += 2; break;                 // LD C,n
    case 0x0F: { unsigned a = hi(AF), c = a & 1; rota(AF, (a >> 1) | (c << 7), c); PC += 1; break; }  // RRCA
    case 0x10: set_hi(BC, (hi(BC) - 1) & 0xFF); jr_if(hi(BC) != 0); break;  // DJNZ e
    case 0x11: DE = uint16_t(word_at(PC + 1)); PC += 3; break;              // LD DE,nn
    case 0x12: store(DE, hi(AF)); PC += 1; break;                           // LD (DE),A
    case 0x13: DE += 1; PC += 1; break;                                     // INC DE
    case 0x14: set_hi(DE, inc8(AF, hi(DE))); PC += 1; break;               // INC D
    case 0x15: set_hi(DE, dec8(AF, hi(DE))); PC += 1; break;               // DEC D
    case 0x16: set_hi(DE, ram_get(PC + 1)); PC += 2; break;                 // LD D,n
    case 0x17: { unsigned a = hi(AF); rota(AF, ((a << 1) | (AF & FC)) & 0xFF, a >> 7); PC += 1; break; }  // RLA
    case 0x18: jr_if(true); break;                                          // JR e
    case 0x19: HL = add16(AF, HL, DE); PC += 1; break;                      // ADD HL,DE
    case 0x1A: set_hi(AF, ram_get(DE)); PC += 1; break;                     // LD A,(DE)
    case 0x1B: DE -= 1; PC += 1; break;                                     // DEC DE
    case 0x1C: set_lo(DE, inc8(AF, lo(DE))); PC += 1; break;               // INC E
    case 0x1D: set_lo(DE, dec8(AF, lo(DE))); PC += 1; break;               // DEC E
    case 0x1E: set_lo(DE, ram_get(PC + 1)); PC += 2; break;                 // LD E,n
    case 0x1F: { unsigned a = hi(AF); rota(AF, (a >> 1) | ((AF & FC) << 7), a & 1); PC += 1; break; }  // RRA
    case 0x20: jr_if(!(AF & FZ)); break;                                    // JR NZ,e
    case 0x21: HL = uint16_t(word_at(PC + 1)); PC += 3; break;              // LD HL,nn
    case 0x22: store_word(word_at(PC + 1), HL); PC += 3; break;             // LD (nn),HL
    case 0x23: HL += 1; PC += 1; break;                                     // INC HL
    case 0x24: set_hi(HL, inc8(AF, hi(HL))); PC += 1; break;               // INC H
    case 0x25: set_hi(HL, dec8(AF, hi(HL))); PC += 1; break;               // DEC H
    case 0x26: set_hi(HL, ram_get(PC + 1)); PC += 2; break;                 // LD H,n
    case 0x27: daa(AF); PC += 1; break;                                     // DAA
    case 0x28: jr_if(AF & FZ); break;                                       // JR Z,e
    case 0x29: HL = add16(AF, HL, HL); PC += 1; break;                      // ADD HL,HL
    case 0x2A: HL = uint16_t(word_at(word_at(PC + 1))); PC += 3; break;     // LD HL,(nn)
    case 0x2B: HL -= 1; PC += 1; break;                                     // DEC HL
    case 0x2C: set_lo(HL, inc8(AF, lo(HL))); PC += 1; break;               // INC L
    case 0x2D: set_lo(HL, dec8(AF, lo(HL))); PC += 1; break;               // DEC L
    case 0x2E: set_lo(HL, ram_get(PC + 1)); PC += 2; break;                 // LD L,n
    case 0x2F: {                                                            // CPL
      unsigned a = hi(AF) ^ 0xFF;
      AF = uint16_t((a << 8) | (AF & (FS | FZ | FP | FC)) | (a & (F5 | F3)) | FH | FN);
      PC += 1; break;
    }
    case 0x30: jr_if(!(AF & FC)); break;                                    // JR NC,e
    case 0x31: SP = uint16_t(word_at(PC + 1)); PC += 3; break;              // LD SP,nn
    case 0x32: store(word_at(PC + 1), hi(AF)); PC += 3; break;              // LD (nn),A
    case 0x33: SP += 1; PC += 1; break;                                     // INC SP
    case 0x34: store(HL, inc8(AF, ram_get(HL))); PC += 1; break;            // INC (HL)
    case 0x35: store(HL, dec8(AF, ram_get(HL))); PC += 1; break;            // DEC (HL)
    case 0x36: store(HL, ram_get(PC + 1)); PC += 2; break;                  // LD (HL),n
    case 0x37: AF = uint16_t((AF & (0xFF00 | FS | FZ | FP)) | (hi(AF) & (F5 | F3)) | FC); PC += 1; break;  // SCF
    case 0x38: jr_if(AF & FC); break;                                       // JR C,e
    case 0x39: HL = add16(AF, HL, SP); PC += 1; break;                      // ADD HL,SP
    case 0x3A: set_hi(AF, ram_get(word_at(PC + 1))); PC += 3; break;        // LD A,(nn)
    case 0x3B: SP -= 1; PC += 1; break;                                     // DEC SP
    case 0x3C: set_hi(AF, inc8(AF, hi(AF))); PC += 1; break;               // INC A
    case 0x3D: set_hi(AF, dec8(AF, hi(AF))); PC += 1; break;               // DEC A
    case 0x3E: set_hi(AF, ram_get(PC + 1)); PC += 2; break;                 // LD A,n
    case 0x3F: {                                                            // CCF
      unsigned c = AF & FC;
      AF = uint16_t((AF & (0xFF00 | FS | FZ | FP)) | (hi(AF) & (F5 | F3)) | (c << 4) | (c ^ FC));
      PC += 1; break;
    }
    case 0x41: set_hi(BC, lo(BC)); PC += 1; break; // LD B,C
    case 0x42: set_hi(BC, hi(DE)); PC += 1; break; // LD B,D
    case 0x43: set_hi(BC, lo(DE)); PC += 1; break; // LD B,E
    case 0x44: set_hi(BC, hi(HL)); PC += 1; break; // LD B,H
    case 0x45: set_hi(BC, lo(HL)); PC += 1; break; // LD B,L
    case 0x46: set_hi(BC, ram_get(HL)); PC += 1; break; // LD B,(HL)
    case 0x47: set_hi(BC, hi(AF)); PC += 1; break; // LD B,A
    case 0x48: set_lo(BC, hi(BC)); PC += 1; break; // LD C,B
    case 0x4A: set_lo(BC, hi(DE)); PC += 1; break; // LD C,D
    case 0x4B: set_lo(BC, lo(DE)); PC += 1; break; // LD C,E
    case 0x4C: set_lo(BC, hi(HL)); PC += 1; break; // LD C,H
    case 0x4D: set_lo(BC, lo(HL)); PC += 1; break; // LD C,L
    case 0x4E: set_lo(BC, ram_get(HL)); PC += 1; break; // LD C,(HL)
    case 0x4F: set_lo(BC, hi(AF)); PC += 1; break; // LD C,A
    case 0x50: set_hi(DE, hi(BC)); PC += 1; break; // LD D,B
    case 0x51: set_hi(DE, lo(BC)); PC += 1; break; // LD D,C
    case 0x53: set_hi(DE, lo(DE)); PC += 1; break; // LD D,E
    case 0x54: set_hi(DE, hi(HL)); PC += 1; break; // LD D,H
    case 0x55: set_hi(DE, lo(HL)); PC += 1; break; // LD D,L
    case 0x56: set_hi(DE, ram_get(HL)); PC += 1; break; // LD D,(HL)
    case 0x57: set_hi(DE, hi(AF)); PC += 1; break; // LD D,A
    case 0x58: set_lo(DE, hi(BC)); PC += 1; break; // LD E,B
    case 0x59: set_lo(DE, lo(BC)); PC += 1; break; // LD E,C
    case 0x5A: set_lo(DE, hi(DE)); PC += 1; break; // LD E,D
    case 0x5C: set_lo(DE, hi(HL)); PC += 1; break; // LD E,H
    case 0x5D: set_lo(DE, lo(HL)); PC += 1; break; // LD E,L
    case 0x5E: set_lo(DE, ram_get(HL)); PC += 1; break; // LD E,(HL)
    case 0x5F: set_lo(DE, hi(AF)); PC += 1; break; // LD E,A
    case 0x60: set_hi(HL, hi(BC)); PC += 1; break; // LD H,B
    case 0x61: set_hi(HL, lo(BC)); PC += 1; break; // LD H,C
    case 0x62: set_hi(HL, hi(DE)); PC += 1; break; // LD H,D
    case 0x63: set_hi(HL, lo(DE)); PC += 1; break; // LD H,E
    case 0x65: set_hi(HL, lo(HL)); PC += 1; break; // LD H,L
    case 0x66: set_hi(HL, ram_get(HL)); PC += 1; break; // LD H,(HL)
    case 0x67: set_hi(HL, hi(AF)); PC += 1; break; // LD H,A
    case 0x68: set_lo(HL, hi(BC)); PC += 1; break; // LD L,B
    case 0x69: set_lo(HL, lo(BC)); PC += 1; break; // LD L,C
    case 0x6A: set_lo(HL, hi(DE)); PC += 1; break; // LD L,D
    case 0x6B: set_lo(HL, lo(DE)); PC += 1; break; // LD L,E
    case 0x6C: set_lo(HL, hi(HL)); PC += 1; break; // LD L,H
    case 0x6E: set_lo(HL, ram_get(HL)); PC += 1; break; // LD L,(HL)
    case 0x6F: set_lo(HL, hi(AF)); PC += 1; break; // LD L,A
    case 0x70: store(HL, hi(BC)); PC += 1; break; // LD (HL),B
    case 0x71: store(HL, lo(BC)); PC += 1; break; // LD (HL),C
    case 0x72: store(HL, hi(DE)); PC += 1; break; // LD (HL),D
    case 0x73: store(HL, lo(DE)); PC += 1; break; // LD (HL),E
    case 0x74: store(HL, hi(HL)); PC += 1; break; // LD (HL),H
    case 0x75: store(HL, lo(HL)); PC += 1; break; // LD (HL),L
    case 0x77: store(HL, hi(AF)); PC += 1; break; // LD (HL),A
    case 0x78: set_hi(AF, hi(BC)); PC += 1; break; // LD A,B
    case 0x79: set_hi(AF, lo(BC)); PC += 1; break; // LD A,C
    case 0x7A: set_hi(AF, hi(DE)); PC += 1; break; // LD A,D
    case 0x7B: set_hi(AF, lo(DE)); PC += 1; break; // LD A,E
    case 0x7C: set_hi(AF, hi(HL)); PC += 1; break; // LD A,H
    case 0x7D: set_hi(AF, lo(HL)); PC += 1; break; // LD A,L
    case 0x7E: set_hi(AF, ram_get(HL)); PC += 1; break; // LD A,(HL)
    case 0x80: add8(AF, hi(BC), 0); PC += 1; break; // ADD A,B
    case 0x81: add8(AF, lo(BC), 0); PC += 1; break; // ADD A,C
    case 0x82: add8(AF, hi(DE), 0); PC += 1; break; // ADD A,D
    case 0x83: add8(AF, lo(DE), 0); PC += 1; break; // ADD A,E
    case 0x84: add8(AF, hi(HL), 0); PC += 1; break; // ADD A,H
    case 0x85: add8(AF, lo(HL), 0); PC += 1; break; // ADD A,L
    case 0x86: add8(AF, ram_get(HL), 0); PC += 1; break; // ADD A,(HL)
    case 0x87: add8(AF, hi(AF), 0); PC += 1; break; // ADD A,A
    case 0x88: add8(AF, hi(BC), AF & FC); PC += 1; break; // ADC A,B
    case 0x89: add8(AF, lo(BC), AF & FC); PC += 1; break; // ADC A,C
    case 0x8A: add8(AF, hi(DE), AF & FC); PC += 1; break; // ADC A,D
    case 0x8B: add8(AF, lo(DE), AF & FC); PC += 1; break; // ADC A,E
    case 0x8C: add8(AF, hi(HL), AF & FC); PC += 1; break; // ADC A,H
    case 0x8D: add8(AF, lo(HL), AF & FC); PC += 1; break; // ADC A,L
    case 0x8E: add8(AF, ram_get(HL), AF & FC); PC += 1; break; // ADC A,(HL)
    case 0x8F: add8(AF, hi(AF), AF & FC); PC += 1; break; // ADC A,A
    case 0x90: sub8(AF, hi(BC), 0); PC += 1; break; // SUB B
    case 0x91: sub8(AF, lo(BC), 0); PC += 1; break; // SUB C
    case 0x92: sub8(AF, hi(DE), 0); PC += 1; break; // SUB D
    case 0x93: sub8(AF, lo(DE), 0); PC += 1; break; // SUB E
    case 0x94: sub8(AF, hi(HL), 0); PC += 1; break; // SUB H
    case 0x95: sub8(AF, lo(HL), 0); PC += 1; break; // SUB L
    case 0x96: sub8(AF, ram_get(HL), 0); PC += 1; break; // SUB (HL)
    case 0x97: sub8(AF, hi(AF), 0); PC += 1; break; // SUB A
    case 0x98: sub8(AF, hi(BC), AF & FC); PC += 1; break; // SBC A,B
    case 0x99: sub8(AF, lo(BC), AF & FC); PC += 1; break; // SBC A,C
    case 0x9A: sub8(AF, hi(DE), AF & FC); PC += 1; break; // SBC A,D
    case 0x9B: sub8(AF, lo(DE), AF & FC); PC += 1; break; // SBC A,E
    case 0x9C: sub8(AF, hi(HL), AF & FC); PC += 1; break; // SBC A,H
    case 0x9D: sub8(AF, lo(HL), AF & FC); PC += 1; break; // SBC A,L
    case 0x9E: sub8(AF, ram_get(HL), AF & FC); PC += 1; break; // SBC A,(HL)
    case 0x9F: sub8(AF, hi(AF), AF & FC); PC += 1; break; // SBC A,A
    case 0xA0: and8(AF, hi(BC)); PC += 1; break; // AND B
    case 0xA1: and8(AF, lo(BC)); PC += 1; break; // AND C
    case 0xA2: and8(AF, hi(DE)); PC += 1; break; // AND D
    case 0xA3: and8(AF, lo(DE)); PC += 1; break; // AND E
    case 0xA4: and8(AF, hi(HL)); PC += 1; break; // AND H
    case 0xA5: and8(AF, lo(HL)); PC += 1; break; // AND L
    case 0xA6: and8(AF, ram_get(HL)); PC += 1; break; // AND (HL)
    case 0xA7: and8(AF, hi(AF)); PC += 1; break; // AND A
    case 0xA8: xor8(AF, hi(BC)); PC += 1; break; // XOR B
    case 0xA9: xor8(AF, lo(BC)); PC += 1; break; // XOR C
    case 0xAA: xor8(AF, hi(DE)); PC += 1; break; // XOR D
    case 0xAB: xor8(AF, lo(DE)); PC += 1; break; // XOR E
    case 0xAC: xor8(AF, hi(HL)); PC += 1; break; // XOR H
    case 0xAD: xor8(AF, lo(HL)); PC += 1; break; // XOR L
    case 0xAE: xor8(AF, ram_get(HL)); PC += 1; break; // XOR (HL)
    case 0xAF: xor8(AF, hi(AF)); PC += 1; break; // XOR A
    case 0xB0: or8(AF, hi(BC)); PC += 1; break; // OR B
    case 0xB1: or8(AF, lo(BC)); PC += 1; break; // OR C
    case 0xB2: or8(AF, hi(DE)); PC += 1; break; // OR D
    case 0xB3: or8(AF, lo(DE)); PC += 1; break; // OR E
    case 0xB4: or8(AF, hi(HL)); PC += 1; break; // OR H
    case 0xB5: or8(AF, lo(HL)); PC += 1; break; // OR L
    case 0xB6: or8(AF, ram_get(HL)); PC += 1; break; // OR (HL)
    case 0xB7: or8(AF, hi(AF)); PC += 1; break; // OR A
    case 0xB8: cp8(AF, hi(BC)); PC += 1; break; // CP B
    case 0xB9: cp8(AF, lo(BC)); PC += 1; break; // CP C
    case 0xBA: cp8(AF, hi(DE)); PC += 1; break; // CP D
    case 0xBB: cp8(AF, lo(DE)); PC += 1; break; // CP E
    case 0xBC: cp8(AF, hi(HL)); PC += 1; break; // CP H
    case 0xBD: cp8(AF, lo(HL)); PC += 1; break; // CP L
    case 0xBE: cp8(AF, ram_get(HL)); PC += 1; break; // CP (HL)
    case 0xBF: cp8(AF, hi(AF)); PC += 1; break; // CP A
    case 0x76:                                                              // HALT
      pc = uint16_t(PC + 1);
      write_back();
      return pc;
    case 0xC0: ret_if(!(AF & FZ)); break;                                   // RET NZ
    case 0xC1: BC = pop(SP); PC += 1; break;                                // POP BC
    case 0xC2: jp_if(!(AF & FZ)); break;                                    // JP NZ,nn
    case 0xC3: jp_if(true); break;                                          // JP nn
    case 0xC4: call_if(!(AF & FZ)); break;                                  // CALL NZ,nn
    case 0xC5: push(SP, BC); PC += 1; break;                                // PUSH BC
    case 0xC6: add8(AF, ram_get(PC + 1), 0); PC += 2; break;                // ADD A,n
    case 0xC7: rst(0x00); break;                                            // RST 00
    case 0xC8: ret_if(AF & FZ); break;                                      // RET Z
    case 0xC9: ret_if(true); break;                                         // RET
    case 0xCA: jp_if(AF & FZ); break;                                       // JP Z,nn
    case 0xCB:                                                              // CB prefix
      pc = uint16_t(PC + 1);
      write_back();
      cb_prefix(HL);
      reload();
      break;
    case 0xCC: call_if(AF & FZ); break;                                     // CALL Z,nn
    case 0xCD: call_if(true); break;                                        // CALL nn
    case 0xCE: add8(AF, ram_get(PC + 1), AF & FC); PC += 2; break;          // ADC A,n
    case 0xCF: rst(0x08); break;                                            // RST 08
    case 0xD0: ret_if(!(AF & FC)); break;                                   // RET NC
    case 0xD1: DE = pop(SP); PC += 1; break;                                // POP DE
    case 0xD2: jp_if(!(AF & FC)); break;                                    // JP NC,nn
    case 0xD3: out(ram_get(PC + 1), uint8_t(hi(AF))); PC += 2; break;       // OUT (n),A
    case 0xD4: call_if(!(AF & FC)); break;                                  // CALL NC,nn
    case 0xD5: push(SP, DE); PC += 1; break;                                // PUSH DE
    case 0xD6: sub8(AF, ram_get(PC + 1), 0); PC += 2; break;                // SUB n
    case 0xD7: rst(0x10); break;                                            // RST 10
    case 0xD8: ret_if(AF & FC); break;                                      // RET C
    case 0xD9:                                                              // EXX
      regs[regs_sel] = {BC, DE, HL};
      regs_sel ^= 1;
      BC = regs[regs_sel].bc, DE = regs[regs_sel].de, HL = regs[regs_sel].hl;
      PC += 1; break;
    case 0xDA: jp_if(AF & FC); break;                                       // JP C,nn
    case 0xDB: set_hi(AF, in(ram_get(PC + 1)) & 0xFF); PC += 2; break;      // IN A,(n)
    case 0xDC: call_if(AF & FC); break;                                     // CALL C,nn
    case 0xDD:                                                              // DD prefix: IX
      pc = uint16_t(PC + 1);
      write_back();
      ix = dfd_prefix(ix);
      reload();
      break;
    case 0xDE: sub8(AF, ram_get(PC + 1), AF & FC); PC += 2; break;          // SBC A,n
    case 0xDF: rst(0x18); break;                                            // RST 18
    case 0xE0: ret_if(!(AF & FP)); break;                                   // RET PO
    case 0xE1: HL = pop(SP); PC += 1; break;                                // POP HL
    case 0xE2: jp_if(!(AF & FP)); break;                                    // JP PO,nn
    case 0xE3: HL = ex_sp(SP, HL); PC += 1; break;                          // EX (SP),HL
    case 0xE4: call_if(!(AF & FP)); break;                                  // CALL PO,nn
    case 0xE5: push(SP, HL); PC += 1; break;                                // PUSH HL
    case 0xE6: and8(AF, ram_get(PC + 1)); PC += 2; break;                   // AND n
    case 0xE7: rst(0x20); break;                                            // RST 20
    case 0xE8: ret_if(AF & FP); break;                                      // RET PE
    case 0xE9: PC = HL; break;                                              // JP (HL)
    case 0xEA: jp_if(AF & FP); break;                                       // JP PE,nn
    case 0xEB: std::swap(DE, HL); PC += 1; break;                           // EX DE,HL
    case 0xEC: call_if(AF & FP); break;                                     // CALL PE,nn
    case 0xED: {                                                            // ED group
      unsigned s = ram_get(PC + 1);
      switch (s) {
      case 0x40: { unsigned v = in(lo(BC)) & 0xFF; set_hi(BC, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN B,(C)
      case 0x48: { unsigned v = in(lo(BC)) & 0xFF; set_lo(BC, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN C,(C)
      case 0x50: { unsigned v = in(lo(BC)) & 0xFF; set_hi(DE, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN D,(C)
      case 0x58: { unsigned v = in(lo(BC)) & 0xFF; set_lo(DE, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN E,(C)
      case 0x60: { unsigned v = in(lo(BC)) & 0xFF; set_hi(HL, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN H,(C)
      case 0x68: { unsigned v = in(lo(BC)) & 0xFF; set_lo(HL, v); AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }  // IN L,(C)
      case 0x70: { unsigned v = in(lo(BC)) & 0xFF; AF = uint16_t((AF & 0xFF00) | parity_flags(v, AF)); PC += 2; break; }                  // IN (C)
      case 0x78: { unsigned v = in(lo(BC)) & 0xFF; AF = uint16_t((v << 8) | parity_flags(v, AF)); PC += 2; break; }                      // IN A,(C)
      case 0x41: out(lo(BC), uint8_t(hi(BC))); PC += 2; break;              // OUT (C),B
      case 0x49: out(lo(BC), uint8_t(lo(BC))); PC += 2; break;              // OUT (C),C
      case 0x51: out(lo(BC), uint8_t(hi(DE))); PC += 2; break;              // OUT (C),D
      case 0x59: out(lo(BC), uint8_t(lo(DE))); PC += 2; break;              // OUT (C),E
      case 0x61: out(lo(BC), uint8_t(hi(HL))); PC += 2; break;              // OUT (C),H
      case 0x69: out(lo(BC), uint8_t(lo(HL))); PC += 2; break;              // OUT (C),L
      case 0x71: out(lo(BC), 0); PC += 2; break;                            // OUT (C),0
      case 0x79: out(lo(BC), uint8_t(hi(AF))); PC += 2; break;              // OUT (C),A
      case 0x42: HL = sbc16(AF, HL, BC); PC += 2; break;                    // SBC HL,BC
      case 0x52: HL = sbc16(AF, HL, DE); PC += 2; break;                    // SBC HL,DE
      case 0x62: HL = sbc16(AF, HL, HL); PC += 2; break;                    // SBC HL,HL
      case 0x72: HL = sbc16(AF, HL, SP); PC += 2; break;                    // SBC HL,SP
      case 0x4A: HL = adc16(AF, HL, BC); PC += 2; break;                    // ADC HL,BC
      case 0x5A: HL = adc16(AF, HL, DE); PC += 2; break;                    // ADC HL,DE
      case 0x6A: HL = adc16(AF, HL, HL); PC += 2; break;                    // ADC HL,HL
      case 0x7A: HL = adc16(AF, HL, SP); PC += 2; break;                    // ADC HL,SP
      case 0x43: store_word(word_at(PC + 2), BC); PC += 4; break;           // LD (nn),BC
      case 0x53: store_word(word_at(PC + 2), DE); PC += 4; break;           // LD (nn),DE
      case 0x63: store_word(word_at(PC + 2), HL); PC += 4; break;           // LD (nn),HL
      case 0x73: store_word(word_at(PC + 2), SP); PC += 4; break;           // LD (nn),SP
      case 0x4B: BC = uint16_t(word_at(word_at(PC + 2))); PC += 4; break;   // LD BC,(nn)
      case 0x5B: DE = uint16_t(word_at(word_at(PC + 2))); PC += 4; break;   // LD DE,(nn)
      case 0x6B: HL = uint16_t(word_at(word_at(PC + 2))); PC += 4; break;   // LD HL,(nn)
      case 0x7B: SP = uint16_t(word_at(word_at(PC + 2))); PC += 4; break;   // LD SP,(nn)
      case 0x44: { unsigned a = hi(AF); AF &= 0x00FF; sub8(AF, a, 0); PC += 2; break; }  // NEG
      case 0x45: case 0x4D: IFF |= IFF >> 1; PC = pop(SP); break;           // RETN, RETI
      case 0x46: case 0x56: case 0x5E: PC += 2; break;                      // IM 0/1/2: no interrupts here
      case 0x47: ir = uint16_t((hi(AF) << 8) | lo(ir)); PC += 2; break;     // LD I,A
      case 0x4F: ir = uint16_t((ir & 0xFF00) | hi(AF)); PC += 2; break;     // LD R,A
      case 0x57: case 0x5F: {                                               // LD A,I; LD A,R
        // Bits 5 and 3 are kept, not copied from the value as on a real Z80.
        unsigned v = s == 0x57 ? hi(ir) : lo(ir);
        AF = uint16_t((v << 8) | (v & FS) | (v ? 0 : FZ) | (AF & (F5 | F3 | FC)) | ((IFF & 2) ? FP : 0));
        PC += 2; break;
      }
      case 0x67: {                                                          // RRD
        unsigned m = ram_get(HL), a = hi(AF);
        store(HL, ((a & 0x0F) << 4) | (m >> 4));
        a = (a & 0xF0) | (m & 0x0F);
        AF = uint16_t((a << 8) | parity_flags(a, AF));
        PC += 2; break;
      }
      case 0x6F: {                                                          // RLD
        unsigned m = ram_get(HL), a = hi(AF);
        store(HL, ((m & 0x0F) << 4) | (a & 0x0F));
        a = (a & 0xF0) | (m >> 4);
        AF = uint16_t((a << 8) | parity_flags(a, AF));
        PC += 2; break;
      }
      case 0xA0: case 0xA8: case 0xB0: case 0xB8: {                         // LDI, LDD, LDIR, LDDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1, m;
        do {
          m = ram_get(HL);
          store(DE, m);
          HL = uint16_t(HL + step), DE = uint16_t(DE + step), BC -= 1;
        } while ((s & 0x10) && BC != 0);
        ldx_flags(AF, m, BC);
        PC += 2; break;
      }
      case 0xA1: case 0xA9: case 0xB1: case 0xB9: {                         // CPI, CPD, CPIR, CPDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1, m;
        do {
          m = ram_get(HL);
          HL = uint16_t(HL + step), BC -= 1;
        } while ((s & 0x10) && BC != 0 && m != hi(AF));
        cpx_flags(AF, m, BC);
        PC += 2; break;
      }
      case 0xA2: case 0xAA: case 0xB2: case 0xBA: {                         // INI, IND, INIR, INDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1;
        do {
          store(HL, in(lo(BC)) & 0xFF);
          HL = uint16_t(HL + step);
          set_hi(BC, (hi(BC) - 1) & 0xFF);
        } while ((s & 0x10) && hi(BC) != 0);
        iox_flags(AF, hi(BC));
        PC += 2; break;
      }
      case 0xA3: case 0xAB: case 0xB3: case 0xBB: {                         // OUTI, OUTD, OTIR, OTDR
        unsigned step = (s & 0x08) ? 0xFFFF : 1;
        do {
          out(lo(BC), ram_get(HL));
          HL = uint16_t(HL + step);
          set_hi(BC, (hi(BC) - 1) & 0xFF);
        } while ((s & 0x10) && hi(BC) != 0);
        iox_flags(AF, hi(BC));
        PC += 2; break;
      }
      case 0x4C: case 0x4E: case 0x54: case 0x55: case 0x5C: case 0x5D: case 0x64: case 0x65:
      case 0x66: case 0x6C: case 0x6D: case 0x6E: case 0x74: case 0x75: case 0x76: case 0x77:
      case 0x7C: case 0x7D: case 0x7E: case 0x7F:
        PC += 1; break;                 // undefined in 0x40-0x7F: the second byte runs on its own
      default:
        PC += 2; break;                 // every other undefined second byte: a two-byte no-op
      }
      break;
    }
    case 0xEE: xor8(AF, ram_get(PC + 1)); PC += 2; break;                   // XOR n
    case 0xEF: rst(0x28); break;                                            // RST 28
    case 0xF0: ret_if(!(AF & FS)); break;                                   // RET P
    case 0xF1: AF = pop(SP); PC += 1; break;                                // POP AF
    case 0xF2: jp_if(!(AF & FS)); break;                                    // JP P,nn
    case 0xF3: IFF = 0; PC += 1; break;                                     // DI
    case 0xF4: call_if(!(AF & FS)); break;                                  // CALL P,nn
    case 0xF5: push(SP, AF); PC += 1; break;                                // PUSH AF
    case 0xF6: or8(AF, ram_get(PC + 1)); PC += 2; break;                    // OR n
    case 0xF7: rst(0x30); break;                                            // RST 30
    case 0xF8: ret_if(AF & FS); break;                                      // RET M
    case 0xF9: SP = HL; PC += 1; break;                                     // LD SP,HL
    case 0xFA: jp_if(AF & FS); break;                                       // JP M,nn
    case 0xFB: IFF = 3; PC += 1; break;                                     // EI
    case 0xFC: call_if(AF & FS); break;                                     // CALL M,nn
    case 0xFD:                                                              // FD prefix: IY
      pc = uint16_t(PC + 1);
      write_back();
      iy = dfd_prefix(iy);
      reload();
      break;
    case 0xFE: cp8(AF, ram_get(PC + 1)); PC += 2; break;                    // CP n
    case 0xFF: rst(0x38); break;                                            // RST 38
    }
  }
}
