// BASIC's floating-point package (roms/basic_float.asm, roms/basic_math.asm)
// run on the Z80 core through a small driver (float_driver.asm): each case
// puts its operands into FAC and ARG, runs one routine to its HALT and
// compares the result with the host's arithmetic.
//
// Every run also checks what the package promises its caller: DE, IX, IY
// and the main register set kept, the stack balanced, no stray error.
// Tables hold the exact cases; seeded random operands check the rounding
// of + - * / to within one unit of the 24-bit mantissa and the functions
// to within a few parts in 10^7. The instruction counts and the package's
// size are printed for the record.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "ostrel.h"
#include "simz80.h"

// Checks BASIC's floating-point routines by running them on the simz80 core and comparing with the
// host's double arithmetic. Operands pass through fixed RAM addresses: pack turns a double into
// the four-byte format, put writes it to FAC or ARG, run executes one driver entry, and get and
// value read the result back. binary, unary, parse_text and format_value wrap this sequence for
// the tests. The driver is loaded once, on the first run, and RAM is not cleared afterwards, so
// state such as the random sequence carries over from run to run. run also tallies instruction
// counts, which are printed after the last test.
std::atomic<uint8_t> ram[65536];
// Guarded writes are stored like plain ones here, so the routines see all 64K as writable memory.
void slow_write(unsigned addr, uint8_t value) { ram_set(addr, value); }
int in(int) { return 0xFF; }
void out(int, uint8_t) {}

namespace {

// FAC and ARG lie next to each other, four bytes each. These addresses are shared with the Z80
// code, so a change on one side needs the same change on the other.
constexpr unsigned fpwork = 0x7F00, fac = fpwork, arg = fpwork + 4, errcode = 0x7EF0, text = 0x7000;
// The word with the package size follows directly after the entry slots: 27 entries of 4 bytes
// from 1000 end at 106C. Adding an entry moves it.
constexpr unsigned stack_top = 0x7E00, size_word = 0x106C;
// none has to be 0, because run treats a zero error byte as success.
enum err { none, ov, dz, fc };
// The position is the address: entry e starts at 1000 + 4 * e, so parse, number 14, is at 1038.
// The order must match the driver's slots and entry_name, which is indexed with the same number.
enum entry { add, sub, mul, dvd, cmp, neg, abs_, sgn, int_, fromint, fromuint, froma, toint, toaddr,
             parse, format, rnd, stir, pushpop, sqr, sin_, cos_, tan_, atn, log_, exp_, pow_ };
const char *const entry_name[] = {"add", "sub", "mul", "div", "cmp", "neg", "abs", "sgn", "int",
                                  "fromint", "fromuint", "froma", "toint", "toaddr", "parse", "format",
                                  "rnd", "stir", "pushpop", "sqr", "sin", "cos", "tan", "atn", "log",
                                  "exp", "pow"};

using num = std::array<uint8_t, 4>;  // m0 m1 m2 e

// The value of a number in the package's format.
double value(num n) {
  if (n[3] == 0) return 0;
  double m = (n[0] | n[1] << 8 | (n[2] | 0x80) << 16) / 16777216.0;
  return std::ldexp(n[2] & 0x80 ? -m : m, n[3] - 128);
}

// The nearest number to x (x within range).
num pack(double x) {
  // Also catches -0.0, which compares equal to 0, so no sign bit gets into a zero.
  if (x == 0) return {0, 0, 0, 0};
  int e;
  double m = std::frexp(std::fabs(x), &e);
  long M = std::lround(m * 16777216.0);
  // Rounding can carry out of 24 bits. For 1 - 2^-26 the scaled mantissa rounds to 2^24; halving
  // it and raising the exponent gives exactly 1. Without this step the bits would be cut off at
  // the wrong weight.
  if (M == 1 << 24) M >>= 1, ++e;
  return {uint8_t(M), uint8_t(M >> 8), uint8_t((M >> 16 & 0x7F) | (x < 0 ? 0x80 : 0)), uint8_t(e + 128)};
}

// One unit in the last place of the 24-bit mantissa at x.
double ulp(double x) {
  int e;
  std::frexp(x == 0 ? 1e-300 : x, &e);
  return std::ldexp(1.0, e - 24);
}

void put(unsigned addr, num n) {
  for (int i = 0; i < 4; ++i) ram_set(addr + i, n[i]);
}
num get(unsigned addr) { return {ram_get(addr), ram_get(addr + 1), ram_get(addr + 2), ram_get(addr + 3)}; }
// Rounds to the package's precision on the way in. A test that compares exactly must therefore use
// a representable value or send its expectation through pack as well.
void put(unsigned addr, double x) { put(addr, pack(x)); }
double fac_value() { return value(get(fac)); }

// Set to 0 before each run and raised once per instruction, since run calls simz80 with a count of
// 1.
uint64_t steps;
constexpr uint64_t step_limit = 2000000;
int count_step() { return ++steps > step_limit; }  // runaway: continue at 0, where a HALT waits

// Built on the first call of run, when the caller has already placed its operands or text. The
// image must therefore end below the text buffer at 7000, or loading would overwrite them.
struct load_driver {
  load_driver() {
    std::ifstream f(FLOAT_DRIVER, std::ios::binary);
    // Reads the raw bytes without skipping whitespace. The extra parentheses around the first
    // argument keep this from being parsed as a function declaration.
    std::vector<char> image((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (image.empty()) {
      std::fprintf(stderr, "cannot read the test driver %s\n", FLOAT_DRIVER);
      std::abort();
    }
    for (size_t i = 0; i < image.size(); ++i) ram_set(0x1000 + i, uint8_t(image[i]));
    // The HALT that a runaway run reaches when count_step sends it to address 0.
    ram_set(0, 0x76);
  }
};

// Instructions per run, gathered per routine for the closing table.
struct tally { uint64_t runs = 0, total = 0, most = 0; };
// Indexed by entry. Runs that end in an error are left out, so they do not distort the averages.
tally tallies[std::size(entry_name)];

// Run one routine with DE, HL and A as given; returns the error it raised.
int run(entry e, uint16_t de = 0x1234, uint16_t hl = 0x3333, uint8_t a = 0) {
  static load_driver once;
  ram_set(errcode, none);
  af_sel = regs_sel = 0;
  regs[0] = {0x1111, de, hl};
  af[0] = uint16_t(a << 8);
  ix = 0x5678, iy = 0x9ABC, sp = stack_top;
  steps = 0;
  simz80(uint16_t(0x1000 + 4 * e), 1, count_step);
  // A runaway stops only after the limit has been passed, so it always fails this check.
  EXPECT_LT(steps, step_limit) << entry_name[e] << " ran away";
  int error = ram_get(errcode);
  // The register and stack promises are checked only when the routine came back without an error.
  if (!error) {
    EXPECT_EQ(regs_sel, 0) << entry_name[e] << " left the alternate set selected";
    EXPECT_EQ(sp, stack_top) << entry_name[e];
    // parse hands back the end of the number in DE, so it is the one entry allowed to change it.
    if (e != parse) {
      EXPECT_EQ(regs[0].de, de) << entry_name[e] << " lost DE";
    }
    EXPECT_EQ(ix, 0x5678) << entry_name[e];
    EXPECT_EQ(iy, 0x9ABC) << entry_name[e];
    tally &t = tallies[e];
    ++t.runs, t.total += steps, t.most = std::max(t.most, steps);
  }
  return error;
}

// FAC = a op b (ARG = a, FAC = b), or the error raised.
double binary(entry e, double a, double b, int *error = nullptr) {
  // ARG is the left operand and FAC the right one, which matters for sub, dvd, cmp and pow_: dvd
  // with 1 and 4 gives 0.25. Without an error pointer any error fails the test; with one the
  // caller must look at it before using the returned value.
  put(arg, a);
  put(fac, b);
  int r = run(e);
  if (error) {
    *error = r;
  } else {
    EXPECT_EQ(r, none) << entry_name[e] << " " << a << " " << b;
  }
  return fac_value();
}

double unary(entry e, double x, int *error = nullptr) {
  put(fac, x);
  int r = run(e);
  if (error) {
    *error = r;
  } else {
    EXPECT_EQ(r, none) << entry_name[e] << " " << x;
  }
  return fac_value();
}

// The ends of the range. 2^126 is 0.5 * 2^127 with exponent byte FF, so doubling it overflows;
// 2^-128 has exponent byte 01, so halving it gives 0.
const double big = std::ldexp(1.0, 126), tiny = std::ldexp(1.0, -128);

TEST(basic_float, exact_arithmetic) {
  struct row { entry op; double a, b, want; int error; };
  // In rows that expect an error the wanted value is a filler and is not compared. The rest must
  // match to the last bit, so their wanted values are representable. Underflow gives 0 without an
  // error, unlike overflow.
  const row rows[] = {
      {add, 1, 1, 2, none},
      {add, 1, -1, 0, none},
      {add, 0, -2.5, -2.5, none},
      {add, -2.5, 0, -2.5, none},
      {add, 0.5, 0.25, 0.75, none},
      {add, 3, -5, -2, none},
      {add, -5, 3, -2, none},
      {add, 1 - std::ldexp(1, -24), std::ldexp(1, -24), 1, none},  // carry out of the mantissa
      {add, 1 - std::ldexp(1, -24), std::ldexp(1, -25), 1, none},  // rounds up into a carry
      {add, 1, std::ldexp(1, -30), 1, none},                       // too small to count
      {add, 1, -(1 - std::ldexp(1, -24)), std::ldexp(1, -24), none},  // cancellation
      {add, big, big, std::ldexp(1.0, 127) * 0, ov},
      {sub, 7, 2, 5, none},
      {sub, 2, 7, -5, none},
      {sub, 0, 7, -7, none},
      {sub, 7, 0, 7, none},
      {sub, 1.5, 1.5, 0, none},
      {sub, -big, big, 0, ov},
      {mul, 3, -4, -12, none},
      {mul, 0, 5, 0, none},
      {mul, 5, 0, 0, none},
      {mul, -0.5, -0.5, 0.25, none},
      {mul, 1 - std::ldexp(1, -24), 1 - std::ldexp(1, -24), 1 - std::ldexp(1, -23), none},
      {mul, std::ldexp(1, 100), std::ldexp(1, 27), 0, ov},
      {mul, std::ldexp(1, 100), std::ldexp(1, 26), std::ldexp(1, 126), none},  // the largest power of two
      {mul, std::ldexp(1, 100), std::ldexp(1, 26) * 0.75, std::ldexp(0.75, 126), none},
      {mul, std::ldexp(1, -70), std::ldexp(1, -70), 0, none},        // underflow to 0
      {mul, tiny, 0.5, 0, none},
      {mul, tiny, 2, std::ldexp(1, -127), none},
      {dvd, 1, 4, 0.25, none},
      {dvd, -9, 3, -3, none},
      {dvd, 0, 3, 0, none},
      {dvd, 1, 0, 0, dz},
      {dvd, 0, 0, 0, dz},
      {dvd, 1, 3, value(pack(1.0 / 3)), none},
      {dvd, 1, 1 - std::ldexp(1, -24), 1 + std::ldexp(1, -23), none},  // just above a half: up
      {dvd, big, std::ldexp(1, -10), 0, ov},
      {dvd, tiny, 4, 0, none},
  };
  for (const row &r : rows) {
    int error;
    double got = binary(r.op, r.a, r.b, &error);
    EXPECT_EQ(error, r.error) << entry_name[r.op] << " " << r.a << " " << r.b;
    if (!r.error && !error) {
      EXPECT_EQ(got, r.want) << entry_name[r.op] << " " << r.a << " " << r.b;
    }
  }
  put(fac, 1.0);
  EXPECT_EQ(get(fac), (num{0, 0, 0, 0x81}));  // the format itself: 1 = 0.1b * 2^1
  binary(sub, 2, 2);
  EXPECT_EQ(get(fac), (num{0, 0, 0, 0}));     // a zero result is four zero bytes
}

// A random number with exponent within 2^-span .. 2^span.
double random_number(std::mt19937 &rng, int span) {
  // Setting the top bit gives a full 24-bit mantissa, so the number fits the package's format
  // exactly and both sides compute with the same operand. The magnitude lies from 2^(e-1) up to
  // just below 2^e.
  uint32_t m = (rng() & 0xFFFFFF) | 0x800000;
  int e = int(rng() % (2 * span + 1)) - span;
  return std::ldexp(rng() & 1 ? -double(m) : double(m), e - 24);
}

TEST(basic_float, random_arithmetic_within_one_unit) {
  std::mt19937 rng(1234);
  for (int i = 0; i < 3000; ++i) {
    // Exponents up to 60 keep products and quotients well inside the range, so neither overflow
    // nor underflow can occur here.
    double a = random_number(rng, 60), b = random_number(rng, 60);
    if (i % 4 == 0) b = a * std::ldexp(1.0, int(rng() % 5) - 2) * (rng() & 1 ? 1 : -1);  // near cancellation
    // Makes b equal to -a * (1 - 2^-k) with k from 1 to 30, so adding leaves only the low bits. At
    // k = 30 the difference is lost in pack, b becomes -a, and the sum must be exactly 0.
    if (i % 3 == 0) b = value(pack(-a + std::ldexp(a, -1 - int(rng() % 30))));
    const entry ops[] = {add, sub, mul, dvd};
    for (entry op : ops) {
      double want = op == add ? a + b : op == sub ? a - b : op == mul ? a * b : a / b;
      double got = binary(op, a, b);
      ASSERT_LE(std::fabs(got - want), ulp(want)) << entry_name[op] << " " << a << " " << b;
    }
  }
}

TEST(basic_float, compare_and_sign) {
  // Each value is paired with each, itself included. 1 and 1 + 2^-23 differ only in the lowest
  // mantissa bit, so the comparison has to reach the last byte.
  const double xs[] = {0, 1, -1, 0.5, -0.5, 2, 3, -3, 1 + std::ldexp(1, -23), big, -big, tiny};
  for (double a : xs)
    for (double b : xs) {
      put(arg, a);
      put(fac, b);
      ASSERT_EQ(run(cmp), none);
      // cmp answers in A for ARG against FAC: 0 when equal, 1 when ARG is larger, FF when it is
      // smaller. The Z flag must agree, and both operands must survive.
      int want = a == b ? 0 : a > b ? 1 : 0xFF;
      EXPECT_EQ(af[0] >> 8, want) << a << " vs " << b;
      EXPECT_EQ((af[0] & 0x40) != 0, want == 0) << "Z flag, " << a << " vs " << b;
      EXPECT_EQ(value(get(arg)), a);
      EXPECT_EQ(fac_value(), b);
    }
  struct row { entry op; double x, want; };
  // int_ rounds down, not towards zero: -2.5 becomes -3 and -0.3 becomes -1. A number too large to
  // have a fraction, such as 1e20, comes back as it was.
  const row rows[] = {
      {neg, 2, -2},     {neg, -2, 2},      {neg, 0, 0},       {abs_, -3.5, 3.5}, {abs_, 3.5, 3.5},
      {sgn, -7, -1},    {sgn, 0, 0},       {sgn, 1e-30, 1},   {int_, 2.5, 2},    {int_, -2.5, -3},
      {int_, -2, -2},   {int_, 0.3, 0},    {int_, -0.3, -1},  {int_, -0.7, -1},  {int_, 0, 0},
      {int_, 8388607.5, 8388607},          {int_, -8388607.5, -8388608},      {int_, 1e20, 1e20},
      {int_, -65535.25, -65536},           {int_, 123456.789, 123456},
  };
  // Both sides go through pack because values such as 1e-30 have no exact form in 24 bits.
  for (const row &r : rows) EXPECT_EQ(unary(r.op, value(pack(r.x))), value(pack(r.want))) << entry_name[r.op] << " " << r.x;
  put(fac, -0.0);
  EXPECT_EQ(get(fac)[3], 0);
  unary(neg, 0);
  EXPECT_EQ(get(fac), (num{0, 0, 0, 0}));  // -0 does not exist
  put(fac, 6.25);
  ASSERT_EQ(run(pushpop), none);
  EXPECT_EQ(value(get(arg)), 6.25);
}

TEST(basic_float, integers) {
  struct row { entry op; uint16_t hl; double want; };
  // fromint reads HL as signed and fromuint as unsigned, so FFFF is -1 for one and 65535 for the
  // other. froma takes only A.
  const row rows[] = {
      {fromint, 0, 0},        {fromint, 1, 1},          {fromint, 0xFFFF, -1},   {fromint, 0x8000, -32768},
      {fromint, 0x7FFF, 32767}, {fromint, 1000, 1000},  {fromuint, 0xFFFF, 65535}, {fromuint, 0x8000, 32768},
      {froma, 0xFF, 255},     {froma, 0x00, 0},         {froma, 0x2A, 42},
  };
  for (const row &r : rows) {
    // An unrelated value goes into FAC first, so that a routine which stores nothing cannot pass
    // on an old result.
    put(fac, 99.0);
    EXPECT_EQ(run(r.op, 0x1234, r.hl, uint8_t(r.hl)), none);
    EXPECT_EQ(fac_value(), r.want) << entry_name[r.op] << " " << r.hl;
  }
  struct back { entry op; double x; int hl; int error; };
  // toint cuts towards zero and checks the cut value: 32767.9 still fits and 32768 does not.
  // toaddr takes signed and unsigned numbers alike, from -32768 to 65535, so -1 and 65535.5 both
  // arrive as FFFF.
  const back backs[] = {
      {toint, 0, 0, none},          {toint, 1.9, 1, none},        {toint, -1.9, -1, none},
      {toint, 32767.9, 32767, none}, {toint, 32768, 0, fc},       {toint, -32768.9, -32768, none},
      {toint, -32769, 0, fc},        {toint, 0.4, 0, none},       {toint, 1e10, 0, fc},
      {toaddr, 65535.5, 65535, none}, {toaddr, 65536, 0, fc},     {toaddr, -1, 0xFFFF, none},
      {toaddr, -32768, 0x8000, none}, {toaddr, -32769, 0, fc},    {toaddr, 57344, 0xE000, none},
  };
  for (const back &b : backs) {
    put(fac, b.x);
    EXPECT_EQ(run(b.op), b.error) << entry_name[b.op] << " " << b.x;
    if (!b.error) {
      EXPECT_EQ(regs[0].hl, uint16_t(b.hl)) << entry_name[b.op] << " " << b.x;
    }
  }
}

// Parse the text; returns the value, or NAN when no number starts there.
double parse_text(const std::string &s, size_t *used = nullptr, int *error = nullptr) {
  // Writes a zero byte behind the last character, so text left from a longer earlier string is not
  // read as part of the number.
  for (size_t i = 0; i <= s.size(); ++i) ram_set(text + i, i < s.size() ? uint8_t(s[i]) : 0);
  int r = run(parse, text);
  if (error) {
    *error = r;
  } else {
    EXPECT_EQ(r, none) << s;
  }
  if (r != none) return NAN;
  if (used) *used = regs[0].de - text;
  // Carry set means that no number starts here, and DE must then still point at the first
  // character. A number that was read leaves DE just behind it.
  if (af[0] & 1) {
    EXPECT_EQ(regs[0].de, text) << "no number, but DE moved: " << s;
    return NAN;
  }
  return fac_value();
}

TEST(basic_float, parse) {
  struct row { const char *text; double want; size_t used; };
  // The third column is the number of characters used. An E without digits after it does not
  // belong to the number: "2E+" uses only the 2, and in "2END" the rest is left for the caller.
  // Too small an exponent gives 0, while too large a one is an error, tested further down.
  const row rows[] = {
      {"12", 12, 2},           {"1.5", 1.5, 3},        {".5", 0.5, 2},          {"1E3", 1000, 3},
      {"1.2E-4", 1.2e-4, 6},   {"&E000", 57344, 5},    {"&FFFF", 65535, 5},
      {"0", 0, 1},             {"007", 7, 3},          {"5.", 5, 2},            {"1.5.3", 1.5, 3},
      {"2E", 2, 1},            {"2E+", 2, 1},          {"2END", 2, 1},          {"3E+2X", 300, 4},
      {"12:PRINT", 12, 2},     {"1E-40", 0, 5},        {"0E99", 0, 4},          {"1.70141E38", 1.70141e38, 10},
      {"123456789012", 123456789012.0, 12},            {".000000000000000000001", 1e-21, 22},
      {"3.14159265", 3.14159265, 10},                  {"1E+38", 1e38, 5},      {"16777217", 16777217, 8},
      {"100000000000000000000000000000000000000E-30", 1e8, 43},                {"&7", 7, 2},
  };
  for (const row &r : rows) {
    size_t used;
    double got = parse_text(r.text, &used);
    EXPECT_EQ(used, r.used) << r.text;
    EXPECT_LE(std::fabs(got - r.want), ulp(r.want) * 1.5) << r.text;
  }
  // No sign and no leading space is taken, so the caller has to deal with those, and hex digits
  // must be capitals.
  const char *none_here[] = {"&ffff", "", "A", ".", ".E1", "-1", "+1", "&", "&G", " 1", "E5"};
  for (const char *s : none_here) EXPECT_TRUE(std::isnan(parse_text(s))) << s;
  const char *too_big[] = {"1E39", "9.9E99", "&10000", "1E200", "4E38"};
  for (const char *s : too_big) {
    int error;
    parse_text(s, nullptr, &error);
    EXPECT_EQ(error, ov) << s;
  }
}

std::string format_value(double x) {
  put(fac, x);
  EXPECT_EQ(run(format), none) << x;
  std::string s;
  // The routine returns the address of a zero-terminated string in HL. The limit of 20 characters
  // ends the loop if the terminator is absent.
  for (unsigned a = regs[0].hl; ram_get(a) && s.size() < 20; ++a) s += char(ram_get(a));
  return s;
}

TEST(basic_float, format) {
  struct row { double x; const char *want; };
  // A positive number gets a space where the minus would stand. Six digits are kept, trailing
  // zeros dropped, and no 0 is put before the point. The exponent form starts where rounding
  // reaches a million: 999999.4 prints as 999999, but 999999.6 as 1E+06. At the small end .01 is
  // still plain and .001 is not.
  const row rows[] = {
      {0, " 0"},                 {1, " 1"},                  {-1, "-1"},               {-1.5, "-1.5"},
      {1.0 / 3, " .333333"},     {2.0 / 3, " .666667"},      {123456, " 123456"},      {1234567, " 1.23457E+06"},
      {1e10, " 1E+10"},          {1e-7, " 1E-07"},           {0.01, " .01"},           {0.001, " 1E-03"},
      {0.0123456789, " .0123457"}, {999999, " 999999"},      {999999.4, " 999999"},    {999999.6, " 1E+06"},
      {1e6, " 1E+06"},           {100, " 100"},              {-32768, "-32768"},       {0.5, " .5"},
      {3.14159265, " 3.14159"},  {-123.456, "-123.456"},     {1.70141e38, " 1.70141E+38"}, {tiny, " 2.93874E-39"},
      {65535, " 65535"},         {1e5, " 100000"},           {99999.94, " 99999.9"},   {12.5, " 12.5"},
      {-0.000123, "-1.23E-04"},  {4e20, " 4E+20"},           {1048575, " 1.04858E+06"}, {0.1, " .1"},
  };
  for (const row &r : rows) EXPECT_EQ(format_value(value(pack(r.x))), r.want) << r.x;
}

// Printed and read back, a number keeps its 6 significant digits.
TEST(basic_float, format_round_trip) {
  std::mt19937 rng(99);
  for (int i = 0; i < 1500; ++i) {
    double x = random_number(rng, 126);
    if (i % 3 == 0) x = std::round(x * std::ldexp(1, -int(rng() % 100)));  // whole numbers
    x = value(pack(x));
    std::string s = format_value(x);
    ASSERT_TRUE(s[0] == ' ' || s[0] == '-') << s;
    ASSERT_EQ(s[0] == '-', x < 0) << s;
    char host[32];
    std::snprintf(host, sizeof host, "%.5e", std::fabs(x));
    double six = std::strtod(host, nullptr);  // x to 6 digits, as the host rounds it
    double back = std::strtod(s.c_str() + 1, nullptr);
    if (x != 0) {
      // The package rounds its own scaled value: a tie may go either way.
      double unit = std::pow(10.0, std::floor(std::log10(six)) - 5);
      // One unit is the sixth digit: for 1.23457E+06 it is 10. The printed text may differ from
      // the host's six digits by one such unit, with a little room for the doubles used here.
      ASSERT_LE(std::fabs(back - six), unit * 1.01) << x << " printed " << s << ", host " << host;
      ASSERT_LE(std::fabs(back - std::fabs(x)), unit * 0.5 + std::fabs(x) * 1e-6) << x << " printed " << s;
    }
    // The text reads back through the package itself to about the same number.
    double again = parse_text(s.substr(1));
    // The sign character was cut off because parse does not accept one, hence the comparison with
    // the absolute value. Six digits alone can be off by 5 parts in a million, for numbers just
    // above a power of ten; the rest is left for the reading.
    ASSERT_LE(std::fabs(again - std::fabs(x)), std::fabs(x) * 6e-6) << s;
  }
}

TEST(basic_float, random) {
  // A negative argument sets the sequence to a fixed start, so the values below do not depend on
  // the tests that ran before.
  put(fac, -1.0);
  run(rnd);
  double first = fac_value();
  std::vector<double> seq;
  double sum = 0;
  for (int i = 0; i < 2000; ++i) {
    double r = unary(rnd, 1.0);
    ASSERT_GE(r, 0);
    ASSERT_LT(r, 1);
    EXPECT_EQ(unary(rnd, 0.0), r) << "RND(0) repeats the last one";
    sum += r;
    if (i < 10) seq.push_back(r);
  }
  // The average of 2000 even draws strays by about 0.0065, so 0.03 leaves more than four times
  // that.
  EXPECT_NEAR(sum / 2000, 0.5, 0.03);
  EXPECT_EQ(unary(rnd, -1.0), first) << "a negative argument starts the same sequence again";
  // These ten draws must directly follow the restart, or they would be compared with the wrong
  // places in the sequence.
  for (double r : seq) EXPECT_EQ(unary(rnd, 1.0), r);
  run(stir, 0x1234, 0x4321);  // stirring changes what comes next
  EXPECT_NE(unary(rnd, 1.0), seq[0]);
}

TEST(basic_float, function_tables) {
  const double pi = 3.14159265358979;
  struct row { entry op; double a, x, want; int error; bool exact = false; };  // a: ARG, for ^ only
  // For pow_, ARG is the base and FAC the exponent. A negative base needs a whole exponent: (-2)^3
  // is -8, but (-8)^(1/3) raises fc. 0^0 is 1 and 0^-1 a division by zero. The row with 1.0001
  // takes its reference from the packed base, because the power of 10000 magnifies the rounding of
  // the base far beyond the tolerance.
  const row rows[] = {
      {sqr, 0, 4, 2, none, true},          {sqr, 0, 0, 0, none, true},             {sqr, 0, 2, std::sqrt(2.0), none},
      {sqr, 0, 1e-30, 1e-15, none},  {sqr, 0, 1.7e38, std::sqrt(1.7e38), none}, {sqr, 0, tiny, std::sqrt(tiny), none},
      {sqr, 0, -1, 0, fc},           {sin_, 0, 0, 0, none, true},            {sin_, 0, pi / 2, 1, none},
      {sin_, 0, -pi / 6, -0.5, none}, {sin_, 0, 1e-20, 1e-20, none},   {cos_, 0, 0, 1, none, true},
      {cos_, 0, pi, -1, none},       {sin_, 0, 1e30, 0, none, true},    {cos_, 0, -1e30, 1, none, true},
      {tan_, 0, 1e30, 0, none, true},       {cos_, 0, 2 * pi / 3, -0.5, none}, {tan_, 0, pi / 4, 1, none},
      {tan_, 0, 0, 0, none, true},         {atn, 0, 1, pi / 4, none},        {atn, 0, -1e30, -pi / 2, none},
      {atn, 0, 0, 0, none, true},          {atn, 0, 0.25, std::atan(0.25), none}, {atn, 0, 1e-20, 1e-20, none},
      {log_, 0, 1, 0, none, true},         {log_, 0, 2.718281828, 1, none},  {log_, 0, 0, 0, fc},
      {log_, 0, -1, 0, fc},          {log_, 0, tiny, std::log(tiny), none}, {log_, 0, 1.7e38, std::log(1.7e38), none},
      {exp_, 0, 0, 1, none, true},         {exp_, 0, 1, std::exp(1.0), none}, {exp_, 0, 88, std::exp(88.0), none},
      {exp_, 0, 89, 0, ov},          {exp_, 0, -89, std::exp(-89.0), none}, {exp_, 0, -100, 0, none},
      {exp_, 0, 1e10, 0, ov},        {exp_, 0, -1e10, 0, none},
      {pow_, 2, 10, 1024, none, true},     {pow_, 2, -1, 0.5, none, true},         {pow_, -2, 3, -8, none, true},
      {pow_, -2, 2, 4, none, true},        {pow_, -8, 1.0 / 3, 0, fc},       {pow_, 0, -1, 0, dz},
      {pow_, 0, 0, 1, none, true},         {pow_, 0, 2, 0, none, true},            {pow_, 10, 38, 1e38, none},
      {pow_, 10, 39, 0, ov},         {pow_, 2, 0.5, std::sqrt(2.0), none}, {pow_, -1, 1001, -1, none, true},
      {pow_, -1, 1000, 1, none, true},     {pow_, 1.0001, 10000, std::pow(value(pack(1.0001)), 10000), none},
      {pow_, 3, 5, 243, none, true},       {pow_, 7, 255, 0, ov},            {pow_, 0.5, 130, 0, none},
      {pow_, 10, -2, 0.01, none},    {pow_, -3, -3, -1.0 / 27, none},  {pow_, 5, 1, 5, none, true},
  };
  for (const row &r : rows) {
    put(arg, r.a);
    put(fac, r.x);
    int error = run(r.op);
    EXPECT_EQ(error, r.error) << entry_name[r.op] << " " << r.a << " " << r.x;
    if (error || r.error) continue;
    double got = fac_value(), want = r.want;
    if (r.exact) {
      EXPECT_EQ(got, want) << entry_name[r.op] << " " << r.a << " " << r.x << " gave " << std::setprecision(9) << got;
    }
    // The tolerance is one part in a million, but never less than 1e-7, so results near zero are
    // judged by their absolute error.
    EXPECT_LE(std::fabs(got - want), std::max(std::fabs(want) * 1e-6, 1e-7)) << entry_name[r.op] << " " << r.a << " " << r.x << " gave " << got;
  }
}

// Seeded random arguments: the worst error each function makes.
TEST(basic_float, random_functions) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0, 1);
  struct fn { entry op; double (*host)(double); double lo, hi; bool log_scale; };
  const fn fns[] = {
      {sqr, std::sqrt, -60, 60, true},   {sin_, std::sin, -10, 10, false}, {cos_, std::cos, -10, 10, false},
      {sin_, std::sin, -1000, 1000, false}, {tan_, std::tan, -1.5, 1.5, false}, {atn, std::atan, -30, 30, true},
      {log_, std::log, -120, 120, true}, {exp_, std::exp, -87, 88, false},
  };
  for (const fn &f : fns) {
    double worst = 0;
    for (int i = 0; i < 600; ++i) {
      double x = f.lo + (f.hi - f.lo) * unit(rng);
      // Here lo and hi are exponents of two, so the arguments spread over magnitudes and not over
      // a linear range. For 10.7 the argument lies between 512 and 1536. Only atn also gets
      // negative ones, since sqr and log_ reject them.
      if (f.log_scale) x = std::ldexp(1.0, int(x)) * (0.5 + unit(rng)) * (f.op == atn && (rng() & 1) ? -1 : 1);
      // Rounded before use, so the host function gets the very number the package works on and
      // only the function's own error is measured.
      x = value(pack(x));
      double want = f.host(x), got = unary(f.op, x);
      double err = std::fabs(got - want);
      double allowed = std::max(std::fabs(want) * 1e-6, 1e-7);
      worst = std::max(worst, err / allowed);
      ASSERT_LE(err, allowed) << entry_name[f.op] << " " << x << " gave " << got << ", not " << want;
      if (f.op == sin_ || f.op == cos_) {
        ASSERT_LE(std::fabs(got), 1.0) << entry_name[f.op] << " " << x;
      }
    }
    std::printf("%-4s %8g..%-8g worst error %.2f of allowed\n", entry_name[f.op], f.lo, f.hi, worst);
  }
  double worst = 0;
  for (int i = 0; i < 600; ++i) {
    // Bases stay below 96 and exponents within 12 either way, so the largest results, near 6e23,
    // remain in range.
    double a = value(pack(std::ldexp(0.5 + unit(rng), int(rng() % 14) - 7))), y = value(pack(-12 + 24 * unit(rng)));
    if (i % 4 == 0) y = std::round(y);
    double want = std::pow(a, y), got = binary(pow_, a, y);
    // An error in the exponent y * log(a) turns into a relative error of the power, so the
    // allowance grows with it: at y * log(a) = 50 it is 51 parts in a million.
    double allowed = std::fabs(want) * 1e-6 * (1 + std::fabs(y * std::log(a)));
    worst = std::max(worst, std::fabs(got - want) / allowed);
    ASSERT_LE(std::fabs(got - want), allowed) << a << "^" << y << " gave " << got << ", not " << want;
  }
  std::printf("pow  worst error %.2f of allowed\n", worst);
}

struct tally_printer : ::testing::Environment {
  // GoogleTest calls this after all tests have finished, when the tallies are complete.
  void TearDown() override {
    std::printf("package size: %u bytes\n", ram_get(size_word) | ram_get(size_word + 1) << 8);
    std::printf("%-9s %6s %8s %8s\n", "routine", "runs", "average", "most");
    for (size_t e = 0; e < std::size(entry_name); ++e)
      if (tallies[e].runs)
        std::printf("%-9s %6llu %8llu %8llu\n", entry_name[e], (unsigned long long)tallies[e].runs,
                    (unsigned long long)(tallies[e].total / tallies[e].runs), (unsigned long long)tallies[e].most);
  }
};
// Registration has to happen before the tests start, and initialising this variable does it.
// GoogleTest owns the object and deletes it, so nothing here may.
const auto *printer = ::testing::AddGlobalTestEnvironment(new tally_printer);

}  // namespace
