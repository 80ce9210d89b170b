// Unit tables for the Z80 core: flag rules, routing of stores, wrap-around,
// prefix chains, undefined ED codes, block instruction counts and the pacing
// callback. Each case runs a few bytes of code that end in HALT and compares
// registers, memory, guarded writes and port traffic with the expectation.
//
// slow_write here records the call and stores nothing, so a byte that shows
// up in ram was a direct write and a guarded write leaves ram as it was.
#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

#include "simz80.h"
#include "z80_bus.h"

// Runs short Z80 programs on the simz80 core and checks what they leave behind. The core and this
// code share globals: ram, the two register banks picked by af_sel and regs_sel, pc, and the
// recording lists that slow_write, in and out fill when the core calls them. The table tests pass
// their rows to run_case, which clears the state, loads code and registers, runs to the HALT and
// compares registers, memory and recorded calls. The other tests call simz80 directly because they
// need a callback, both banks or a plain count of calls. The globals outlive a test, so each run
// has to begin with start_clean.
std::atomic<uint8_t> ram[65536];

namespace {

using write = std::pair<unsigned, unsigned>;  // address or port, value
// Both lists keep call order, so a comparison covers sequence and number of calls as well as
// addresses and values. LD (nn),HL at FFFF, for instance, must give FFFF first and 0000 second.
std::vector<write> slow_writes, outs;
std::vector<unsigned> in_ports;
// A queue of answers for in(), used up from the front. It holds int and not a byte because the
// core may be handed -1 or a value above FF, and rows test both.
std::deque<int> in_values;

}  // namespace

// Overwritten by each guarded write and not reset by start_clean, so they mean something only
// after a run that is known to have made such a write.
unsigned pc_seen, hl_seen;  // the globals as a guarded write finds them

// The core calls this in place of storing a byte at a guarded address. Since ram is left alone, a
// read-modify-write such as INC (HL) on ROM can be checked twice over: the new value is in the
// list and the old one is still in ram.
void slow_write(unsigned addr, uint8_t value) {
  slow_writes.push_back({addr, value});
  // Reads the shared register file, not the core's working copies, so HL is current only if the
  // core has written its registers back before the call. The last prefix test depends on this.
  pc_seen = pc, hl_seen = regs[regs_sel].hl;
}
// The port is recorded before the answer is chosen, so a read with nothing queued is still
// counted. An empty queue answers FF, which lets the 256-step INIR run without any prepared input.
int in(int port) {
  in_ports.push_back(unsigned(port));
  int v = in_values.empty() ? 0xFF : in_values.front();
  if (!in_values.empty()) in_values.pop_front();
  return v;
}
void out(int port, uint8_t value) { outs.push_back({unsigned(port), value}); }

namespace {

// Registers of a case; -1 means 0 on the way in, unchanged on the way out.
struct state { int32_t af = -1, bc = -1, de = -1, hl = -1, ix = -1, iy = -1, sp = -1, ir = -1, iff = -1; };
// A run of consecutive bytes from addr upwards. Bytes on both sides of FFFF need two entries, one
// at FFFF and one at 0000.
struct bytes_at { unsigned addr; std::vector<uint8_t> bytes; };

// One table row. The rows fill these members by position, so their order is part of every table: a
// new member belongs at the end and needs a default, or the values in existing rows shift to the
// wrong place. Rows that need a late member spell out the ones before it, as in "{}, {}, 0x1000,
// -1, {0x33}, {0x07}".
struct core_case {
  const char *what;
  std::vector<uint8_t> code;        // run from `start`, HALT placed after it (or at `end`)
  state in;
  std::vector<bytes_at> mem;        // memory before
  state out;
  std::vector<bytes_at> mem_out;    // memory after
  // Left empty, this is still a check: the run must then make no guarded write at all. The same
  // holds for in_ports and outs.
  std::vector<write> slow = {};     // expected slow_write calls, in order
  unsigned start = 0x1000;
  // With -1 the HALT goes directly behind the code. Jumps, calls and returns that leave the
  // straight line name the address where the run should arrive, so reaching the HALT there proves
  // the target.
  int end = -1;                     // address of the HALT that ends the run
  std::vector<int> in_values = {};  // what in() returns, call by call
  std::vector<unsigned> in_ports = {};
  std::vector<write> outs = {};
};

// Zeroed memory and registers, nothing recorded yet.
void start_clean() {
  clear_ram();
  clear_processor();
  slow_writes.clear();
  outs.clear();
  in_ports.clear();
  in_values.clear();
}

// The address counts up without being cut to 16 bits, so callers keep a block from running past
// FFFF.
void put(unsigned addr, const std::vector<uint8_t> &bytes) {
  for (uint8_t b : bytes) ram_set(addr++, b);
}

// The fields are 32 bits wide so that "not given" (-1) stays distinct from a register holding FFFF
// (65535). Only the former becomes 0.
uint16_t take(int32_t v) { return v < 0 ? 0 : uint16_t(v); }

// The order of the steps matters: start_clean also empties the input queue, so the answers are
// loaded after it, and the row's memory goes in after code and HALT. A mem entry on the same
// address would replace the code or the HALT, so rows keep them apart.
void run_case(const core_case &c) {
  SCOPED_TRACE(c.what);
  start_clean();
  put(c.start, c.code);
  // The sum is cut to 16 bits because code may end at the top of memory: two bytes at FFFE put the
  // HALT at 0000.
  unsigned end = c.end >= 0 ? unsigned(c.end) : (c.start + c.code.size()) & 0xFFFF;
  ram_set(end, 0x76);
  for (const auto &m : c.mem) put(m.addr, m.bytes);
  // Only bank 0 is loaded; the other bank keeps the state start_clean gave it. The checks below
  // read through af_sel and regs_sel, so a program that ended on the other bank would be compared
  // with the wrong values and fail.
  af[0] = take(c.in.af), regs[0] = {take(c.in.bc), take(c.in.de), take(c.in.hl)};
  ix = take(c.in.ix), iy = take(c.in.iy), sp = take(c.in.sp), ir = take(c.in.ir), IFF = take(c.in.iff);
  in_values.assign(c.in_values.begin(), c.in_values.end());

  int result = simz80(uint16_t(c.start), 1, nullptr);

  // HALT ends the run with pc one past it, and the return value says the same. Both wrap: a HALT
  // at FFFF gives 0000. A program that stopped at some other 76 byte fails here.
  EXPECT_EQ(result, int((end + 1) & 0xFFFF));
  EXPECT_EQ(pc, (end + 1) & 0xFFFF);
  // A register without an expected value must still hold its input, so each row also checks the
  // registers it does not mention. For a row with .bc = 0x0100 going in and nothing coming out, BC
  // has to read 0100 afterwards.
  auto expect = [](const char *name, int32_t out, int32_t in, unsigned got) {
    unsigned want = out >= 0 ? unsigned(out) : take(in);
    EXPECT_EQ(got, want) << std::hex << std::showbase << name << " is " << got << ", expected " << want;
  };
  // The whole of F is compared, the undocumented bits 5 and 3 included.
  expect("AF", c.out.af, c.in.af, af[af_sel]);
  expect("BC", c.out.bc, c.in.bc, regs[regs_sel].bc);
  expect("DE", c.out.de, c.in.de, regs[regs_sel].de);
  expect("HL", c.out.hl, c.in.hl, regs[regs_sel].hl);
  expect("IX", c.out.ix, c.in.ix, ix);
  expect("IY", c.out.iy, c.in.iy, iy);
  expect("SP", c.out.sp, c.in.sp, sp);
  expect("IR", c.out.ir, c.in.ir, ir);
  expect("IFF", c.out.iff, c.in.iff, IFF);
  // Only the listed bytes are looked at. A row that wants to prove a neighbour untouched lists it
  // too, like the fourth byte 0 after the three copied by LDIR.
  for (const auto &m : c.mem_out)
    for (size_t i = 0; i < m.bytes.size(); ++i)
      EXPECT_EQ(ram_get(m.addr + i), m.bytes[i]) << std::hex << "memory at " << m.addr + i;
  EXPECT_EQ(slow_writes, c.slow);
  EXPECT_EQ(in_ports, c.in_ports);
  EXPECT_EQ(outs, c.outs);
}

void run_table(const std::vector<core_case> &table) {
  for (const auto &c : table) run_case(c);
}

// ---- flag rules, register operands ----
TEST(core, flag_rules) {
  // The low byte of .af is F, read as S=80, Z=40, bit 5=20, H=10, bit 3=08, P/V=04, N=02, C=01. So
  // 7F+01 gives A=80 and F=80+10+04=94. "CP n equal" tells where bits 5 and 3 come from: the
  // result is 00, yet F=6A holds 20+08, the bits of the operand 28, beside Z and N. Rows with F=FF
  // or F=00 going in show which flags an instruction keeps and which it clears.
  run_table({
      {"ADD A,B 7F+01: S H P/V", {0x80}, {.af = 0x7F00, .bc = 0x0100}, {}, {.af = 0x8094}, {}},
      {"ADD A,B FF+01: Z H C", {0x80}, {.af = 0xFF00, .bc = 0x0100}, {}, {.af = 0x0051}, {}},
      {"ADC A,n FF+00+C", {0xCE, 0x00}, {.af = 0xFF01}, {}, {.af = 0x0051}, {}},
      {"SUB B 00-01", {0x90}, {.af = 0x0000, .bc = 0x0100}, {}, {.af = 0xFFBB}, {}},
      {"SUB B 80-01: overflow", {0x90}, {.af = 0x8000, .bc = 0x0100}, {}, {.af = 0x7F3E}, {}},
      {"SBC A,B 10-0F-C", {0x98}, {.af = 0x1001, .bc = 0x0F00}, {}, {.af = 0x0052}, {}},
      {"CP n: bits 5 and 3 from n", {0xFE, 0x28}, {.af = 0x1000}, {}, {.af = 0x10BB}, {}},
      {"CP n equal", {0xFE, 0x28}, {.af = 0x2800}, {}, {.af = 0x286A}, {}},
      {"XOR A", {0xAF}, {.af = 0x12FF}, {}, {.af = 0x0044}, {}},
      {"AND n 0F&F0", {0xE6, 0xF0}, {.af = 0x0F00}, {}, {.af = 0x0054}, {}},
      {"OR n 00|00 over F=FF", {0xF6, 0x00}, {.af = 0x00FF}, {}, {.af = 0x0044}, {}},
      {"INC A 7F, C kept", {0x3C}, {.af = 0x7F01}, {}, {.af = 0x8095}, {}},
      {"INC A FF", {0x3C}, {.af = 0xFF00}, {}, {.af = 0x0050}, {}},
      {"DEC A 80", {0x3D}, {.af = 0x8000}, {}, {.af = 0x7F3E}, {}},
      {"DEC A 00", {0x3D}, {.af = 0x0000}, {}, {.af = 0xFFBA}, {}},
      {"ADD HL,DE 0FFF+1 keeps S Z P/V", {0x19}, {.af = 0x00FF, .de = 0x0001, .hl = 0x0FFF}, {}, {.af = 0x00D4, .hl = 0x1000}, {}},
      {"ADD HL,DE FFFF+1: Z stays 0", {0x19}, {.af = 0x0000, .de = 0x0001, .hl = 0xFFFF}, {}, {.af = 0x0011, .hl = 0x0000}, {}},
      {"ADD A,n 15+27 then DAA", {0xC6, 0x27, 0x27}, {.af = 0x1500}, {}, {.af = 0x4214}, {}},
      {"SUB n 42-15", {0xD6, 0x15}, {.af = 0x4200}, {}, {.af = 0x2D3A}, {}},
      {"SUB n 42-15 then DAA", {0xD6, 0x15, 0x27}, {.af = 0x4200}, {}, {.af = 0x2726}, {}},
      {"DAA 9A", {0x27}, {.af = 0x9A00}, {}, {.af = 0x0055}, {}},
      {"DAA 00 N C", {0x27}, {.af = 0x0003}, {}, {.af = 0xA0A7}, {}},
      {"DAA 00 H N C", {0x27}, {.af = 0x0013}, {}, {.af = 0x9A9F}, {}},
      {"CPL 5A", {0x2F}, {.af = 0x5A00}, {}, {.af = 0xA532}, {}},
      {"SCF: 5 and 3 from A", {0x37}, {.af = 0x2800}, {}, {.af = 0x2829}, {}},
      {"CCF C=1", {0x3F}, {.af = 0x0001}, {}, {.af = 0x0010}, {}},
      {"CCF C=0 keeps S Z P/V", {0x3F}, {.af = 0x00D6}, {}, {.af = 0x00C5}, {}},
      {"RLCA 81", {0x07}, {.af = 0x8100}, {}, {.af = 0x0301}, {}},
      {"RRA 01: Z stays 0", {0x1F}, {.af = 0x0100}, {}, {.af = 0x0001}, {}},
      {"SLL B 80", {0xCB, 0x30}, {.bc = 0x8000}, {}, {.af = 0x0001, .bc = 0x0100}, {}},
      {"RLC B 00", {0xCB, 0x00}, {}, {}, {.af = 0x0044}, {}},
      {"RR A 01 with C", {0xCB, 0x1F}, {.af = 0x0101}, {}, {.af = 0x8081}, {}},
      {"SRA B 81", {0xCB, 0x28}, {.bc = 0x8100}, {}, {.af = 0x0085, .bc = 0xC000}, {}},
      {"BIT 7,A 80", {0xCB, 0x7F}, {.af = 0x8000}, {}, {.af = 0x8090}, {}},
      {"BIT 7,A 80 keeps C", {0xCB, 0x7F}, {.af = 0x8001}, {}, {.af = 0x8091}, {}},
      {"BIT 7,A A8: 5 and 3 from A", {0xCB, 0x7F}, {.af = 0xA800}, {}, {.af = 0xA8B8}, {}},
      {"BIT 0,B 28", {0xCB, 0x40}, {.af = 0x00FF, .bc = 0x2800}, {}, {.af = 0x007D}, {}},
      {"NEG 80", {0xED, 0x44}, {.af = 0x8000}, {}, {.af = 0x8087}, {}},
      {"NEG 00", {0xED, 0x44}, {.af = 0x0000}, {}, {.af = 0x0042}, {}},
      {"NEG 01", {0xED, 0x44}, {.af = 0x0100}, {}, {.af = 0xFFBB}, {}},
      {"SBC HL,DE 0-0-C", {0xED, 0x52}, {.af = 0x0001}, {}, {.af = 0x00BB, .hl = 0xFFFF}, {}},
      {"ADC HL,BC 7FFF+0+C", {0xED, 0x4A}, {.af = 0x0001, .hl = 0x7FFF}, {}, {.af = 0x0094, .hl = 0x8000}, {}},
      {"ADC HL,DE FFFF+1", {0xED, 0x5A}, {.de = 0x0001, .hl = 0xFFFF}, {}, {.af = 0x0051, .hl = 0x0000}, {}},
      {"SBC HL,HL C=0", {0xED, 0x62}, {.hl = 0x1234}, {}, {.af = 0x0042, .hl = 0x0000}, {}},
      {"SBC HL,HL C=1", {0xED, 0x62}, {.af = 0x0001, .hl = 0x1234}, {}, {.af = 0x00BB, .hl = 0xFFFF}, {}},
      {"LD A,I keeps 5 and 3, P/V = IFF2", {0xED, 0x57}, {.af = 0x00FF, .ir = 0x8000, .iff = 3}, {}, {.af = 0x80AD}, {}},
      {"LD A,I zero after DI", {0xED, 0x57}, {.af = 0x00FF}, {}, {.af = 0x0069}, {}},
      {"LD R,A then LD A,R: R never advances", {0xED, 0x4F, 0x00, 0x00, 0xAF, 0xED, 0x5F}, {.af = 0x4200}, {},
       {.af = 0x4200, .ir = 0x0042}, {}},
      {"INC IXH FF12: no carry into IXL", {0xDD, 0x24}, {.af = 0x0001, .ix = 0xFF12}, {}, {.af = 0x0051, .ix = 0x0012}, {}},
      {"DEC IXL 1200", {0xDD, 0x2D}, {.ix = 0x1200}, {}, {.af = 0x00BA, .ix = 0x12FF}, {}},
      {"ADD IX,IX 8000", {0xDD, 0x29}, {.ix = 0x8000}, {}, {.af = 0x0001, .ix = 0x0000}, {}},
      {"CP IYL: bits 5 and 3 from the operand", {0xFD, 0xBD}, {.af = 0x1000, .iy = 0x0028}, {}, {.af = 0x10BB}, {}},
      {"LD H,(IX+5) leaves L and IX", {0xDD, 0x66, 0x05}, {.hl = 0x1111, .ix = 0x3000}, {{0x3005, {0xAB}}}, {.hl = 0xAB11}, {}},
      {"DD CB d 00 rotates B, not memory", {0xDD, 0xCB, 0x05, 0x00}, {.bc = 0x8000, .ix = 0x3000}, {{0x3005, {0x81}}},
       {.af = 0x0001, .bc = 0x0100}, {{0x3005, {0x81}}}},
      {"DD CB d 78: BIT 7,B with 5 and 3 of B", {0xDD, 0xCB, 0x05, 0x78}, {.bc = 0xA800, .ix = 0x3000}, {}, {.af = 0x00B8}, {}},
      {"EXX, EX AF,AF' twice each", {0xD9, 0x08, 0xD9, 0x08}, {.af = 0x1234, .bc = 0x5678, .de = 0x9ABC, .hl = 0xDEF0}, {}, {}, {}},
  });
}

// ---- memory operands and the choice of direct or guarded store ----
TEST(core, stores_and_routing) {
  // Stores go directly to ram from 0C01 to DFFF and through slow_write outside that range, so rows
  // sit on both sides of each edge. A word is routed byte by byte: AABB stored at 0C00 hands BB to
  // slow_write and puts AA straight into 0C01. Instructions that read and write back follow the
  // same rule, and BIT on memory writes its unchanged byte back as well. In the row that calls
  // with SP=1003 the push lands on 1002 and 1001, the instruction's own operand, so nn must have
  // been fetched before.
  run_table({
      {"LD (HL),A at 0C00: guarded", {0x77}, {.af = 0x5500, .hl = 0x0C00}, {}, {}, {{0x0C00, {0x00}}}, {{0x0C00, 0x55}}},
      {"LD (HL),A at 0C01: direct", {0x77}, {.af = 0x5500, .hl = 0x0C01}, {}, {}, {{0x0C01, {0x55}}}},
      {"LD (HL),A at DFFF: direct", {0x77}, {.af = 0x5500, .hl = 0xDFFF}, {}, {}, {{0xDFFF, {0x55}}}},
      {"LD (HL),A at E000: guarded", {0x77}, {.af = 0x5500, .hl = 0xE000}, {}, {}, {{0xE000, {0x00}}}, {{0xE000, 0x55}}},
      {"LD (BC),A at 0BFF: guarded", {0x02}, {.af = 0x5500, .bc = 0x0BFF}, {}, {}, {}, {{0x0BFF, 0x55}}},
      {"LD (HL),H stores the address' own high byte", {0x74}, {.hl = 0x2345}, {}, {}, {{0x2345, {0x23}}}},
      {"LD (nn),HL at 0C00: L guarded, H direct", {0x22, 0x00, 0x0C}, {.hl = 0xAABB}, {}, {}, {{0x0C00, {0x00, 0xAA}}}, {{0x0C00, 0xBB}}},
      {"LD (nn),HL at DFFF: L direct, H guarded", {0x22, 0xFF, 0xDF}, {.hl = 0xAABB}, {}, {}, {{0xDFFF, {0xBB, 0x00}}}, {{0xE000, 0xAA}}},
      {"LD (nn),HL at FFFF: H to 0000", {0x22, 0xFF, 0xFF}, {.hl = 0xAABB}, {}, {}, {}, {{0xFFFF, 0xBB}, {0x0000, 0xAA}}},
      {"LD (nn),BC at 0BFF: both guarded", {0xED, 0x43, 0xFF, 0x0B}, {.bc = 0xAABB}, {}, {}, {}, {{0x0BFF, 0xBB}, {0x0C00, 0xAA}}},
      {"LD (nn),BC at 0C00", {0xED, 0x43, 0x00, 0x0C}, {.bc = 0xAABB}, {}, {}, {{0x0C01, {0xAA}}}, {{0x0C00, 0xBB}}},
      {"LD (nn),IX at 0C00", {0xDD, 0x22, 0x00, 0x0C}, {.ix = 0xAABB}, {}, {}, {{0x0C01, {0xAA}}}, {{0x0C00, 0xBB}}},
      {"ADD HL,DE to 0800 then LD (HL),A: video memory", {0x19, 0x77}, {.af = 0x4100, .de = 0x0810, .hl = 0xFFF0}, {},
       {.af = 0x4119, .hl = 0x0800}, {}, {{0x0800, 0x41}}},
      {"INC (HL) on ROM: flags all the same", {0x34}, {.hl = 0x0000}, {{0x0000, {0x7F}}}, {.af = 0x0094}, {{0x0000, {0x7F}}}, {{0x0000, 0x80}}},
      {"INC (HL) at 0C00: guarded", {0x34}, {.hl = 0x0C00}, {{0x0C00, {0x7F}}}, {.af = 0x0094}, {}, {{0x0C00, 0x80}}},
      {"INC (HL) at 0C01: direct", {0x34}, {.hl = 0x0C01}, {{0x0C01, {0x7F}}}, {.af = 0x0094}, {{0x0C01, {0x80}}}},
      {"INC (IX+d) at 0C00: guarded", {0xDD, 0x34, 0x01}, {.ix = 0x0BFF}, {{0x0C00, {0x7F}}}, {.af = 0x0094}, {}, {{0x0C00, 0x80}}},
      {"INC (IX+d) at 0C01: direct", {0xDD, 0x34, 0x01}, {.ix = 0x0C00}, {{0x0C01, {0x7F}}}, {.af = 0x0094}, {{0x0C01, {0x80}}}},
      {"LD (IX-128),n: n after d, guarded", {0xDD, 0x36, 0x80, 0x99}, {.ix = 0x0100}, {}, {}, {}, {{0x0080, 0x99}}},
      {"LD (IX-2),H stores the real H", {0xDD, 0x74, 0xFE}, {.hl = 0x5566, .ix = 0x3002}, {}, {}, {{0x3000, {0x55}}}},
      {"BIT 7,(HL): bits 5 and 3 clear", {0xCB, 0x7E}, {.hl = 0x2000}, {{0x2000, {0xA8}}}, {.af = 0x0090}, {{0x2000, {0xA8}}}},
      {"BIT 0,(HL) 28", {0xCB, 0x46}, {.af = 0x00FF, .hl = 0x2000}, {{0x2000, {0x28}}}, {.af = 0x0055}, {}},
      {"BIT 0,(HL) on a screen cell writes the byte back", {0xCB, 0x46}, {.hl = 0x0A0A}, {{0x0A0A, {0x41}}}, {.af = 0x0010}, {},
       {{0x0A0A, 0x41}}},
      {"SET 0,(HL) on ROM: F unchanged", {0xCB, 0xC6}, {.af = 0x00A5, .hl = 0x0000}, {}, {}, {}, {{0x0000, 0x01}}},
      {"RES 7,(HL) at E000: guarded", {0xCB, 0xBE}, {.hl = 0xE000}, {{0xE000, {0xFF}}}, {}, {}, {{0xE000, 0x7F}}},
      {"RES 7,(HL) at DFFF: direct", {0xCB, 0xBE}, {.hl = 0xDFFF}, {{0xDFFF, {0xFF}}}, {}, {{0xDFFF, {0x7F}}}},
      {"DD CB 05 06 rotates the byte at IX+5", {0xDD, 0xCB, 0x05, 0x06}, {.ix = 0x3000}, {{0x3005, {0x81}}}, {.af = 0x0005},
       {{0x3005, {0x03}}}},
      {"FD CB FE FE: SET 7,(IY-2)", {0xFD, 0xCB, 0xFE, 0xFE}, {.iy = 0x3002}, {}, {}, {{0x3000, {0x80}}}},
      {"DD CB 0A 46: BIT 0 on a screen cell, written back", {0xDD, 0xCB, 0x0A, 0x46}, {.ix = 0x0A00}, {{0x0A0A, {0x41}}},
       {.af = 0x0010}, {}, {{0x0A0A, 0x41}}},
      {"RRD", {0xED, 0x67}, {.af = 0x8400, .hl = 0x2000}, {{0x2000, {0x20}}}, {.af = 0x8080}, {{0x2000, {0x42}}}},
      {"RLD", {0xED, 0x6F}, {.af = 0x7A00, .hl = 0x2000}, {{0x2000, {0x31}}}, {.af = 0x7320}, {{0x2000, {0x1A}}}},
      // Stack stores are direct whatever the address: into ROM and video memory too.
      {"PUSH BC with SP=0001: into ROM, wraps", {0xC5}, {.bc = 0xAABB, .sp = 0x0001}, {}, {.sp = 0xFFFF},
       {{0x0000, {0xAA}}, {0xFFFF, {0xBB}}}},
      {"PUSH IX with SP=0001", {0xDD, 0xE5}, {.ix = 0xAABB, .sp = 0x0001}, {}, {.sp = 0xFFFF}, {{0x0000, {0xAA}}, {0xFFFF, {0xBB}}}},
      {"PUSH AF then POP BC", {0xF5, 0xC1}, {.af = 0x12FF, .sp = 0x8000}, {}, {.bc = 0x12FF}, {{0x7FFE, {0xFF, 0x12}}}},
      {"CALL nn pushes PC+3", {0xCD, 0x00, 0x20}, {.sp = 0x8000}, {}, {.sp = 0x7FFE}, {{0x7FFE, {0x03, 0x10}}}, {}, 0x1000, 0x2000},
      {"CALL into video memory: not counted", {0xCD, 0x00, 0x20}, {.sp = 0x0A10}, {}, {.sp = 0x0A0E}, {{0x0A0E, {0x03, 0x10}}}, {}, 0x1000, 0x2000},
      {"CALL reads nn before its push overwrites it", {0xCD, 0x00, 0x20}, {.sp = 0x1003}, {}, {.sp = 0x1001},
       {{0x1001, {0x03, 0x10}}}, {}, 0x1000, 0x2000},
      {"RST 38 pushes PC+1", {0xFF}, {.sp = 0x8000}, {}, {.sp = 0x7FFE}, {{0x7FFE, {0x01, 0x20}}}, {}, 0x2000, 0x0038},
      {"EX (SP),HL at 0100: direct", {0xE3}, {.hl = 0xAABB, .sp = 0x0100}, {{0x0100, {0x34, 0x12}}}, {.hl = 0x1234},
       {{0x0100, {0xBB, 0xAA}}}},
      {"EX (SP),IX", {0xDD, 0xE3}, {.ix = 0xABCD, .sp = 0x8000}, {{0x8000, {0x34, 0x12}}}, {.ix = 0x1234},
       {{0x8000, {0xCD, 0xAB}}}},
  });
}

// ---- addresses and operands across 0xFFFF ----
TEST(core, wrap_around) {
  // Each 16-bit sum has to wrap, whether it forms a fetch address, an operand address, SP or a
  // jump target. JR +5 at FFFE continues from FFFE+2=0000 and arrives at 0005. Where an operand
  // byte itself lies at 0000, as in the JP row, the end is given explicitly, because the default
  // place for the HALT would be that same byte.
  run_table({
      {"JP nn at FFFE: high byte from 0000", {0xC3, 0x00}, {}, {{0x0000, {0x20}}}, {}, {}, {}, 0xFFFE, 0x2000},
      {"JR +5 at FFFE", {0x18, 0x05}, {}, {}, {}, {}, {}, 0xFFFE, 0x0005},
      {"LD B,n at FFFF: n from 0000", {0x06}, {}, {{0x0000, {0x42}}}, {.bc = 0x4200}, {}, {}, 0xFFFF, 0x0001},
      {"HALT at FFFF returns 0000", {}, {}, {}, {}, {}, {}, 0xFFFF, 0xFFFF},
      {"CB at FFFE: sub-opcode at FFFF", {0xCB, 0x00}, {.bc = 0x8000}, {}, {.af = 0x0001, .bc = 0x0100}, {}, {}, 0xFFFE, 0x0000},
      {"LD HL,(FFFF)", {0x2A, 0xFF, 0xFF}, {}, {{0xFFFF, {0x34}}, {0x0000, {0x12}}}, {.hl = 0x1234}, {}},
      {"LD IX,(FFFF)", {0xDD, 0x2A, 0xFF, 0xFF}, {}, {{0xFFFF, {0x34}}, {0x0000, {0x12}}}, {.ix = 0x1234}, {}},
      {"POP HL with SP=FFFF", {0xE1}, {.sp = 0xFFFF}, {{0xFFFF, {0x34}}, {0x0000, {0x12}}}, {.hl = 0x1234, .sp = 0x0001}, {}},
      {"RET with SP=FFFF", {0xC9}, {.sp = 0xFFFF}, {{0xFFFF, {0x00}}, {0x0000, {0x20}}}, {.sp = 0x0001}, {}, {}, 0x1000, 0x2000},
      {"INC SP FFFF, F kept", {0x33}, {.af = 0x00FF, .sp = 0xFFFF}, {}, {.sp = 0x0000}, {}},
      {"DEC BC 0000, F kept", {0x0B}, {.af = 0x00FF}, {}, {.bc = 0xFFFF}, {}},
      {"LD A,(IX+1) with IX=FFFF", {0xDD, 0x7E, 0x01}, {.ix = 0xFFFF}, {{0x0000, {0x42}}}, {.af = 0x4200}, {}, {}, 0x1000},
      {"LD A,(IX-1) with IX=0000", {0xDD, 0x7E, 0xFF}, {}, {{0xFFFF, {0x42}}}, {.af = 0x4200}, {}},
      {"DJNZ with B=1 falls through", {0x10, 0x10}, {.bc = 0x0100}, {}, {.bc = 0x0000}, {}},
      {"DJNZ with B=0 loops 256 times", {0x10, 0xFE}, {.bc = 0x0000}, {}, {.bc = 0x0000}, {}},
      {"JR cc not taken", {0x20, 0x10}, {.af = 0x0040}, {}, {}, {}},
      {"JP cc not taken", {0xC2, 0x00, 0x20}, {.af = 0x0040}, {}, {}, {}},
      {"CALL cc not taken", {0xC4, 0x00, 0x20}, {.af = 0x0040, .sp = 0x8000}, {}, {}, {}},
      {"RET cc not taken", {0xC0}, {.af = 0x0040, .sp = 0x8000}, {}, {}, {}},
      {"JP (IY)", {0xFD, 0xE9}, {.iy = 0x2345}, {}, {}, {}, {}, 0x1000, 0x2345},
  });
}

// ---- prefixes that do not form an instruction, and undefined ED codes ----
TEST(core, prefix_chains_and_undefined_codes) {
  // The rows holding a lone DD or ED rely on run_case putting the HALT byte 76 right behind it,
  // which completes the pair under test. Undefined ED codes come in two kinds here: some are
  // skipped as two bytes, while after ED 4C only the prefix is skipped and 4C then runs as LD C,H.
  // With H=55 this leaves C=55 and A still 01, where a NEG would have made A=FF.
  run_table({
      {"DD 00: the prefix alone, then NOP", {0xDD, 0x00}, {.ix = 0x1111}, {}, {}, {}},
      {"DD DD 21: the second prefix wins", {0xDD, 0xDD, 0x21, 0x34, 0x12}, {}, {}, {.ix = 0x1234}, {}},
      {"DD FD 21: loads IY, IX unchanged", {0xDD, 0xFD, 0x21, 0x34, 0x12}, {.ix = 0x1111}, {}, {.iy = 0x1234}, {}},
      {"DD 3E: plain LD A,n", {0xDD, 0x3E, 0x42}, {}, {}, {.af = 0x4200}, {}},
      {"DD ED 44: NEG", {0xDD, 0xED, 0x44}, {.af = 0x0100}, {}, {.af = 0xFFBB}, {}},
      {"DD 76: HALT", {0xDD}, {}, {}, {}, {}, {}, 0x1000, 0x1001},
      {"ED 4C is not NEG: one byte, then LD C,H", {0xED, 0x4C}, {.af = 0x0100, .hl = 0x5500}, {}, {.bc = 0x0055}, {}},
      {"ED 76: one byte, then HALT", {0xED}, {}, {}, {}, {}, {}, 0x1000, 0x1001},
      {"ED 00: two-byte no-op", {0xED, 0x00}, {.af = 0x1234}, {}, {}, {}},
      {"ED 80: two-byte no-op", {0xED, 0x80}, {.af = 0x1234}, {}, {}, {}},
      {"ED FF: two-byte no-op", {0xED, 0xFF}, {.af = 0x1234}, {}, {}, {}},
      {"ED A4: two-byte no-op", {0xED, 0xA4}, {.bc = 0x0001}, {}, {}, {}},
      {"RETN keeps IFF", {0xED, 0x45}, {.sp = 0x8000, .iff = 3}, {{0x8000, {0x00, 0x20}}}, {.sp = 0x8002}, {}, {}, 0x1000, 0x2000},
      {"RETI keeps IFF 0", {0xED, 0x4D}, {.sp = 0x8000}, {{0x8000, {0x00, 0x20}}}, {.sp = 0x8002}, {}, {}, 0x1000, 0x2000},
      {"IM 1: nothing", {0xED, 0x56}, {.af = 0x1234}, {}, {}, {}},
      {"DI, EI", {0xF3, 0xFB}, {}, {}, {.iff = 3}, {}},
  });
}

// ---- block instructions: counts, BC = 0 and B = 0 ----
TEST(core, block_instructions) {
  // LDI takes bits 5 and 3 of F from A plus the copied byte, with bit 1 of the sum going to bit 5.
  // For 01+0A=0B both bits 1 and 3 are set, so F gets 20+08=28, and P/V is 0 because BC ran out.
  // In the second row 01+21=22 sets only bit 1; S, Z and C are kept, BC is still 1, and
  // F=C1+20+04=E5. The INIR row feeds 133 to show that only the low byte reaches memory, and the
  // filling LDIR shows that bytes are copied one at a time.
  run_table({
      {"LDI F=28", {0xED, 0xA0}, {.af = 0x0100, .bc = 0x0001, .de = 0x3000, .hl = 0x2000}, {{0x2000, {0x0A}}},
       {.af = 0x0128, .bc = 0, .de = 0x3001, .hl = 0x2001}, {{0x3000, {0x0A}}}},
      {"LDI F=E5", {0xED, 0xA0}, {.af = 0x01FF, .bc = 0x0002, .de = 0x3000, .hl = 0x2000}, {{0x2000, {0x21}}},
       {.af = 0x01E5, .bc = 1, .de = 0x3001, .hl = 0x2001}, {{0x3000, {0x21}}}},
      {"LDIR BC=3", {0xED, 0xB0}, {.bc = 3, .de = 0x3000, .hl = 0x2000}, {{0x2000, {1, 2, 3}}},
       {.af = 0x0020, .bc = 0, .de = 0x3003, .hl = 0x2003}, {{0x3000, {1, 2, 3, 0}}}},
      {"LDIR DE=HL+1 fills", {0xED, 0xB0}, {.bc = 4, .de = 0x2001, .hl = 0x2000}, {{0x2000, {7, 1, 2, 3, 4, 5}}},
       {.af = 0x0020, .bc = 0, .de = 0x2005, .hl = 0x2004}, {{0x2000, {7, 7, 7, 7, 7, 5}}}},
      {"LDDR BC=2", {0xED, 0xB8}, {.bc = 2, .de = 0x3001, .hl = 0x2001}, {{0x2000, {5, 6}}},
       {.af = 0x0000, .bc = 0, .de = 0x2FFF, .hl = 0x1FFF}, {{0x3000, {5, 6}}}},
      {"CPI F=3E", {0xED, 0xA1}, {.af = 0x1000, .bc = 2, .hl = 0x2000}, {{0x2000, {0x01}}}, {.af = 0x103E, .bc = 1, .hl = 0x2001}, {}},
      {"CPI match", {0xED, 0xA1}, {.af = 0x4200, .bc = 1, .hl = 0x2000}, {{0x2000, {0x42}}}, {.af = 0x4242, .bc = 0, .hl = 0x2001}, {}},
      {"CPIR stops on the match", {0xED, 0xB1}, {.af = 0x0300, .bc = 0x10, .hl = 0x2000}, {{0x2000, {1, 2, 3}}},
       {.af = 0x0346, .bc = 0x0D, .hl = 0x2003}, {}},
      {"CPIR runs out", {0xED, 0xB1}, {.af = 0x0900, .bc = 3, .hl = 0x2000}, {{0x2000, {1, 2, 3}}}, {.af = 0x0922, .bc = 0, .hl = 0x2003}, {}},
      {"CPDR stops one before the match", {0xED, 0xB9}, {.af = 0x0100, .bc = 0x10, .hl = 0x2002}, {{0x2000, {1, 2, 3}}},
       {.af = 0x0146, .bc = 0x0D, .hl = 0x1FFF}, {}},
      {"CPIR with BC=0 searches all 65536 bytes", {0xED, 0xB1}, {.af = 0xAA00, .bc = 0, .hl = 0x2000}, {},
       {.af = 0xAAAA, .bc = 0, .hl = 0x2000}, {}},
      {"INI with B=1", {0xED, 0xA2}, {.bc = 0x0107, .hl = 0x2000}, {}, {.af = 0x0042, .bc = 0x0007, .hl = 0x2001}, {{0x2000, {0x33}}}, {},
       0x1000, -1, {0x33}, {0x07}},
      {"IND with B=2: only Z and N change", {0xED, 0xAA}, {.af = 0x00FD, .bc = 0x0207, .hl = 0x2000}, {}, {.af = 0x00BF, .bc = 0x0107, .hl = 0x1FFF},
       {{0x2000, {0x33}}}, {}, 0x1000, -1, {0x33}, {0x07}},
      {"INIR with B=3", {0xED, 0xB2}, {.bc = 0x0307, .hl = 0x2000}, {}, {.af = 0x0042, .bc = 0x0007, .hl = 0x2003},
       {{0x2000, {0x11, 0x22, 0x33}}}, {}, 0x1000, -1, {0x11, 0x22, 0x133}, {0x07, 0x07, 0x07}},
      {"OUTI with BC=1001", {0xED, 0xA3}, {.bc = 0x1001, .hl = 0x2000}, {{0x2000, {0x5A}}}, {.af = 0x0002, .bc = 0x0F01, .hl = 0x2001}, {}, {},
       0x1000, -1, {}, {}, {{0x01, 0x5A}}},
      {"OTDR with B=2", {0xED, 0xBB}, {.bc = 0x0201, .hl = 0x2001}, {{0x2000, {0x5A, 0xA5}}}, {.af = 0x0042, .bc = 0x0001, .hl = 0x1FFF}, {},
       {}, 0x1000, -1, {}, {}, {{0x01, 0xA5}, {0x01, 0x5A}}},
  });
}

// B = 0 and BC = 0 mean 256 and 65536 steps.
TEST(core, block_counts_of_zero) {
  // INIR leaves B at 0 again, so OTIR starts with a count of 256 as well and needs no reloading.
  // HL moves on by 0100 for each of them, from 2000 to 2200, and C=01 is unchanged.
  start_clean();
  put(0x1000, {0xED, 0xB2, 0xED, 0xB3, 0x76});  // INIR; OTIR
  regs[0] = {0x0001, 0x0000, 0x2000};
  simz80(0x1000, 1, nullptr);
  EXPECT_EQ(in_ports.size(), 256u);
  EXPECT_EQ(outs.size(), 256u);
  EXPECT_EQ(regs[0].bc, 0x0001);
  EXPECT_EQ(regs[0].hl, 0x2200);

  // LDIR over all of memory onto itself: the bytes outside 0x0C01-0xDFFF
  // are handed to slow_write, once each.
  start_clean();
  // With HL equal to DE each byte is copied onto itself, so the LDIR passes over its own code at
  // 1000 without damaging it.
  put(0x1000, {0xED, 0xB0, 0x76});
  regs[0] = {0x0000, 0x2000, 0x2000};
  simz80(0x1000, 1, nullptr);
  // The direct range 0C01 to DFFF holds 54271 bytes, which leaves 11265 guarded ones: 3073 below
  // it and 8192 from E000 up. One step too many or too few outside the range would change this
  // count.
  EXPECT_EQ(slow_writes.size(), 65536u - (0xE000 - 0x0C01));
  EXPECT_EQ(regs[0].bc, 0);
  EXPECT_EQ(regs[0].de, 0x2000);
  EXPECT_EQ(regs[0].hl, 0x2000);
  // P/V says whether BC is still above 0 after the last step, so it has to be clear when the copy
  // has run out.
  EXPECT_EQ(af[0] & 0x04, 0);
}

// ---- ports ----
TEST(core, ports) {
  // For the (C) forms the port number is C alone: BC=1201 asks port 01, not 1201. IN A,(n) leaves
  // F untouched, whereas IN r,(C) sets it from the value and keeps only carry: reading 00 with
  // carry set gives Z+P/V+C=45.
  run_table({
      {"IN A,(n): -1 gives FF, F kept", {0xDB, 0x02}, {.af = 0x00A5}, {}, {.af = 0xFFA5}, {}, {}, 0x1000, -1, {-1}, {0x02}},
      {"IN B,(C): port C only, parity rule", {0xED, 0x40}, {.af = 0x0001, .bc = 0x1201}, {}, {.af = 0x0045, .bc = 0x0001}, {}, {},
       0x1000, -1, {0x00}, {0x01}},
      {"IN (C): value dropped", {0xED, 0x70}, {.af = 0x5501, .bc = 0x1201}, {}, {.af = 0x5581}, {}, {}, 0x1000, -1, {0x80}, {0x01}},
      {"OUT (n),A", {0xD3, 0x01}, {.af = 0x4100}, {}, {}, {}, {}, 0x1000, -1, {}, {}, {{0x01, 0x41}}},
      {"OUT (C),A", {0xED, 0x79}, {.af = 0x4100, .bc = 0x3301}, {}, {}, {}, {}, 0x1000, -1, {}, {}, {{0x01, 0x41}}},
      {"OUT (C),B", {0xED, 0x41}, {.bc = 0x3301}, {}, {}, {}, {}, 0x1000, -1, {}, {}, {{0x01, 0x33}}},
      {"OUT (C),0", {0xED, 0x71}, {.af = 0xFF00, .bc = 0x3302}, {}, {}, {}, {}, 0x1000, -1, {}, {}, {{0x02, 0x00}}},
  });
}

// ---- the pacing callback ----
int calls, restart_at;
// A result of 1 tells the core to go on at address 0. The counter starts from 0 and only grows, so
// restart_at = -1 never matches and the callback then merely counts.
int count_calls() { return ++calls == restart_at; }

TEST(core, callback_phase) {
  // A count of n means a call before the n-th, 2n-th and so on instruction, the HALT included.
  // With count 3, DD 00 76 makes three steps since the unused prefix is one of its own, and gives
  // one call; DD 21 nn followed by HALT makes two and gives none. The long rows fix the phase to a
  // single instruction: 899 NOPs put the HALT on step 900, 898 put it on 899.
  struct { const char *what; int count; std::vector<uint8_t> code; int calls; } table[] = {
      {"count 1: before every instruction", 1, {0x00, 0x00, 0x76}, 3},
      {"count 3: DD 00 counts as two", 3, {0xDD, 0x00, 0x76}, 1},
      {"count 3: DD 21 nn counts as one", 3, {0xDD, 0x21, 0x34, 0x12, 0x76}, 0},
      {"count 3: LDIR counts as one", 3, {0x01, 0x10, 0x00, 0xED, 0xB0, 0x76}, 1},
      {"count 900: HALT is the 900th", 900, std::vector<uint8_t>(899, 0x00), 1},
      {"count 900: HALT is the 899th", 900, std::vector<uint8_t>(898, 0x00), 0},
      {"count 900: HALT is the 1800th", 900, std::vector<uint8_t>(1799, 0x00), 2},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.what);
    start_clean();
    put(0x1000, c.code);
    // The long rows hold nothing but NOPs, so the HALT is added here; the others bring their own.
    if (c.code.back() != 0x76) ram_set(0x1000 + c.code.size(), 0x76);
    regs[0].hl = 0x2000;
    // start_clean does not touch these two, so they are set anew for each row.
    calls = 0, restart_at = -1;
    simz80(0x1000, c.count, count_calls);
    EXPECT_EQ(calls, c.calls);
  }
}

TEST(core, restart_from_callback) {
  start_clean();
  put(0x1234, {0x18, 0xFE});  // JR -2: loops until the callback restarts at 0
  ram_set(0x0000, 0x76);
  // Each register gets its own value and the second bank is selected, so a restart that cleared,
  // swapped or reselected anything compared below would show.
  af[0] = 0x1111, af[1] = 0x2222, af_sel = 1;
  regs[0] = {0x3333, 0x4444, 0x5555}, regs[1] = {0x6666, 0x7777, 0x8888}, regs_sel = 1;
  ix = 0x9999, iy = 0xAAAA, ir = 0xBBCC, IFF = 3, sp = 0x8000;
  calls = 0, restart_at = 5;
  // The loop has no exit of its own. The fifth call returns 1, the run continues at 0000, and the
  // HALT placed there ends it with pc 0001.
  EXPECT_EQ(simz80(0x1234, 7, count_calls), 0x0001);
  EXPECT_EQ(calls, 5);
  EXPECT_EQ(pc, 0x0001);
  EXPECT_EQ(sp, 0x8000);
  EXPECT_EQ(af[0], 0x1111);
  EXPECT_EQ(af[1], 0x2222);
  EXPECT_EQ(regs[0].bc, 0x3333);
  EXPECT_EQ(regs[1].hl, 0x8888);
  EXPECT_EQ(af_sel, 1);
  EXPECT_EQ(regs_sel, 1);
  EXPECT_EQ(ix, 0x9999);
  EXPECT_EQ(iy, 0xAAAA);
  EXPECT_EQ(ir, 0xBBCC);
  EXPECT_EQ(IFF, 3);
}

// The callback finds the register file as the program left it, and the run
// goes on with whatever it changes there (the page's saved machine comes
// back that way).
uint16_t bc_seen_by_callback, de_seen_by_callback, pc_seen_by_callback, sp_seen_by_callback;
// Goes through regs_sel and af_sel because the running program may have switched banks. Returning
// 0 means no restart at 0, so the core continues from the pc set here.
int look_and_change() {
  bc_seen_by_callback = regs[regs_sel].bc, de_seen_by_callback = regs[regs_sel].de;
  pc_seen_by_callback = pc, sp_seen_by_callback = sp;
  regs[regs_sel].bc = 0xAB00;
  af[af_sel] = 0x4200;
  sp = 0x7000;
  pc = 0x2000;
  return 0;
}

TEST(core, callback_sees_and_changes_registers) {
  start_clean();
  put(0x1000, {0x01, 0x34, 0x12, 0x11, 0x78, 0x56, 0x00, 0x76});  // LD BC,1234; LD DE,5678; NOP; HALT
  // Must stay short. The callback comes before the third instruction and again before the sixth;
  // LD H,B is the third and the HALT the fifth. A longer program would meet the callback again and
  // be sent back to 2000.
  put(0x2000, {0x60, 0xC5, 0x76});                                 // LD H,B; PUSH BC; HALT
  sp = 0x8000;
  EXPECT_EQ(simz80(0x1000, 3, look_and_change), 0x2003);
  EXPECT_EQ(bc_seen_by_callback, 0x1234);
  EXPECT_EQ(de_seen_by_callback, 0x5678);
  // The two loads take three bytes each, so before the third instruction pc is on the NOP at 1006.
  // That NOP never runs, because the callback moves pc.
  EXPECT_EQ(pc_seen_by_callback, 0x1006);
  EXPECT_EQ(sp_seen_by_callback, 0x8000);
  // H can only be AB if the core took the changed B back into its working registers before going
  // on.
  EXPECT_EQ(regs[0].hl >> 8, 0xAB);
  EXPECT_EQ(regs[0].de, 0x5678);
  EXPECT_EQ(af[0] >> 8, 0x42);
  // PUSH BC started from the SP of 7000 set by the callback: the high byte AB went to 6FFF and the
  // low byte to 6FFE.
  EXPECT_EQ(sp, 0x6FFE);
  EXPECT_EQ(ram[0x6FFF], 0xAB);
}

// The prefix functions work on the bank that EXX and EX AF,AF' made current.
TEST(core, prefix_sees_current_bank) {
  start_clean();
  put(0x1000, {0xD9, 0x08, 0xCB, 0x30, 0xDD, 0x4C, 0x76});  // EXX; EX AF,AF'; SLL B; LD C,IXH
  af[0] = 0x00FF;
  regs[0] = {0x1111, 0x2222, 0x3333};
  ix = 0x4200;
  simz80(0x1000, 1, nullptr);
  EXPECT_EQ(regs_sel, 1);
  EXPECT_EQ(af_sel, 1);
  // The other bank starts at zero, so SLL turns B=00 into 01 by shifting a 1 into bit 0, and LD
  // C,IXH brings in 42. Had a prefix function worked on bank 0, the 1111 checked below would have
  // changed.
  EXPECT_EQ(regs[1].bc, 0x0142);
  EXPECT_EQ(af[1], 0x0000);
  EXPECT_EQ(regs[0].bc, 0x1111);
  EXPECT_EQ(af[0], 0x00FF);
}

// The hand-over writes the working registers back first: a guarded write from
// inside a prefix function finds HL as the loop left it, and pc on the byte
// after the prefix (cb_prefix has stepped past its sub-opcode by then).
TEST(core, prefix_functions_see_written_back_registers) {
  // Each program begins with LD HL,0000, so its prefix sits at 1003. The expected pc is 1004 when
  // it rests on the byte after the prefix, 1005 when the CB sub-opcode is consumed too, and 1007
  // after all four bytes of FD CB d op.
  struct { const char *what; std::vector<uint8_t> code; unsigned pc; } table[] = {
      {"CB: SET 0,(HL)", {0x21, 0x00, 0x00, 0xCB, 0xC6}, 0x1005},
      {"DD: LD (IX+0),n", {0x21, 0x00, 0x00, 0xDD, 0x36, 0x00, 0x99}, 0x1004},
      {"FD CB: SET 0,(IY+0)", {0x21, 0x00, 0x00, 0xFD, 0xCB, 0x00, 0xC6}, 0x1007},
  };
  for (const auto &c : table) {
    SCOPED_TRACE(c.what);
    start_clean();
    put(0x1000, c.code);
    ram_set(0x1000 + c.code.size(), 0x76);
    // Differs from the 0000 that the program loads. If the core had not written HL back before the
    // prefix function, the guarded write would still find 5555.
    regs[0].hl = 0x5555;
    simz80(0x1000, 1, nullptr);
    // Stops the test if there was no guarded write, since pc_seen and hl_seen would then be left
    // over from an earlier run.
    ASSERT_EQ(slow_writes.size(), 1u);
    EXPECT_EQ(pc_seen, c.pc);
    EXPECT_EQ(hl_seen, 0u);
  }
}

}  // namespace
