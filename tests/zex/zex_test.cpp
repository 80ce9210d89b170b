// ZEXDOC and ZEXALL on the CP/M test machine: every test line must say OK.
//
// ZEXDOC checks the documented flags, ZEXALL all eight bits. The core
// departs from a real Z80 in BIT b,(HL) and BIT b,(IX+d): flag bits 5 and 3
// are 0, where the chip copies bits 13 and 11 of an internal address latch.
// ZEXALL compares all of F after these two tests (flag mask 0xFF), but the
// latch holds a page 0x01 address in both: BIT n,(IX+d) runs with IX = IY =
// 0x0102 and d = 1 (latch 0x0103), and BIT n,(HL) right after the harness's
// LD SP,(0x0111) (latch 0x0112). Page 0x01 has bits 13 and 11 clear, so the
// chip's CRCs agree with this core and no test is expected to fail. (Taking
// 5 and 3 from 0xFF instead makes both tests report ERROR.) The other
// departures (R, LD A,I/R, block I/O, interrupts) are not exercised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cpm_machine.h"
#include "z80_bus.h"

namespace {

// Test names (as printed, without the dots) that may report ERROR, with why.
const std::set<std::string> expected_failures = {};

// The exerciser's list of test addresses, ended by 0; the short run cuts it.
constexpr unsigned test_table = 0x013A;

// Tests that take more than 35 million instructions each; the short run
// leaves them out and still covers every other group in a few seconds.
const std::set<std::string> long_tests = {
    "<adc,sbc> hl,<bc,de,hl,sp>",   "add hl,<bc,de,hl,sp>",         "add ix,<bc,de,ix,sp>",
    "add iy,<bc,de,iy,sp>",         "aluop a,nn",                   "aluop a,<b,c,d,e,h,l,(hl),a>",
    "aluop a,<ixh,ixl,iyh,iyl>",    "aluop a,(<ix,iy>+1)",          "bit n,<b,c,d,e,h,l,(hl),a>",
    "<daa,cpl,scf,ccf>",
};

std::string exerciser(const char *name) { return std::string(OSTREL_EXERCISERS) + "/" + name; }

// The name a test prints before its dots.
std::string test_name(unsigned test) {
  std::string s;
  for (unsigned a = test + 65; ram_get(a) != '$' && ram_get(a) != '.' && s.size() < 40; ++a) s += char(ram_get(a));
  return s;
}

// Keep only the tests not in long_tests, by rewriting the address list.
void drop_long_tests() {
  std::vector<unsigned> keep;
  for (unsigned a = test_table; unsigned t = ram_get(a) | ram_get(a + 1) << 8; a += 2)
    if (!long_tests.count(test_name(t))) keep.push_back(t);
  keep.push_back(0);
  for (size_t i = 0; i < keep.size(); ++i) {
    ram_set(test_table + 2 * i, keep[i] & 0xFF);
    ram_set(test_table + 2 * i + 1, keep[i] >> 8);
  }
}

void run_exerciser(const char *file, bool short_run) {
  std::string path = exerciser(file);
  if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is absent (../shared not beside the checkout?)";
  ASSERT_TRUE(cpm_load(path)) << "cannot read " << path;
  ASSERT_EQ(test_name(ram_get(test_table) | ram_get(test_table + 1) << 8), "<adc,sbc> hl,<bc,de,hl,sp>")
      << "unexpected layout of " << path;
  if (short_run) drop_long_tests();
  cpm_run_free();

  std::istringstream lines(cpm_output);
  std::string line, failed;
  int reported = 0;
  bool complete = false;
  while (std::getline(lines, line)) {
    if (line == "Tests complete") complete = true;
    size_t dots = line.find("...");
    if (dots == std::string::npos) continue;
    ++reported;
    std::string name = line.substr(0, dots);
    bool ok = line.size() >= 2 && line.compare(line.size() - 2, 2, "OK") == 0;
    EXPECT_EQ(ok, !expected_failures.count(name)) << line;
  }
  EXPECT_TRUE(complete) << cpm_output;
  EXPECT_GT(reported, 0) << cpm_output;
}

TEST(exerciser, zexdoc) { run_exerciser("zexdoc.com", false); }
TEST(exerciser, zexall) { run_exerciser("zexall.com", false); }
TEST(exerciser, zexdoc_short) { run_exerciser("zexdoc.com", true); }

}  // namespace
