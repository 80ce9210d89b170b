// The monitor driven by a script: started with -i, the emulator finds serial
// input waiting at cold start, so the monitor reads its command lines from
// the file and copies everything it prints to "serialout.txt". Each session
// ends by running a HALT, which stops the processor and so the run.
#include "session.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs the session and returns the transcript.
static std::string run_session(const std::string &script,
                               const std::vector<std::pair<std::string, std::string>> &files = {},
                               const std::vector<std::string> &images = {}) {
  session_setup setup;
  setup.files = files;
  setup.images = images;
  setup.timeout_ms = 20000;
  session_run r = run_session_script(script, setup);
  EXPECT_FALSE(r.result.timed_out) << "the session did not reach its HALT";
  return r.transcript;
}

// Each wanted line appears in the transcript as a whole line, in this order.
static void expect_lines(const std::string &transcript, const std::vector<std::string> &want) {
  std::vector<std::string> got = lines_of(transcript);
  size_t at = 0;
  for (const std::string &w : want) {
    while (at < got.size() && got[at] != w) at++;
    ASSERT_LT(at, got.size()) << "missing line \"" << w << "\" in order in the transcript:\n" << transcript;
    at++;
  }
}

static int count_lines(const std::string &transcript, const std::string &line) {
  int n = 0;
  for (const std::string &l : lines_of(transcript)) n += l == line;
  return n;
}

TEST(monitor_session, starts_with_the_prompt_and_echoes_the_lines) {
  std::string t = run_session("M 1F00\nDF 5D 76\n.\nE 1F00\n");  // SCAL TDEL, then HALT
  EXPECT_EQ(t.rfind("> M 1F00\n1F00 00 DF 5D 76\n1F03 00 .\n> E 1F00\n", 0), 0u) << t;
}

TEST(monitor_session, modify_then_tabulate_shows_the_bytes) {
  std::string t = run_session(
      "M 1000\n"
      "11 22 33\n"
      "\n"
      "44 .\n"
      "T 1000 100F\n"
      "M 1006\n"
      "aB\n"
      ".\n"
      "T 1006\n" + monitor_halt_tail);
  expect_lines(t, {"> M 1000", "1000 00 11 22 33", "1003 00 ", "1004 00 44 .",
                   "> T 1000 100F", "1000 11 22 33 00 44 00 00 00", "1008 00 00 00 00 00 00 00 00",
                   "> M 1006", "1006 00 aB", "1007 00 .",
                   "> T 1006", "1006 AB 00 00 00 00 00 00 00"});
}

TEST(monitor_session, copy_one_byte_ahead_fills) {
  std::string t = run_session(
      "M 1000\nAA\n.\n"
      "C 1000 1001 10\n"
      "T 1000 1017\n" + monitor_halt_tail);
  expect_lines(t, {"> C 1000 1001 10", "> T 1000 1017", "1000 AA AA AA AA AA AA AA AA",
                   "1008 AA AA AA AA AA AA AA AA", "1010 AA 00 00 00 00 00 00 00"});
}

TEST(monitor_session, copy_moves_a_block_and_zero_copies_nothing) {
  std::string t = run_session(
      "M 1000\n1 2 3 4\n.\n"
      "C 1000 1010 4\n"
      "C 1000 1020 0\n"
      "T 1010 1027\n" + monitor_halt_tail);
  expect_lines(t, {"> T 1010 1027", "1010 01 02 03 04 00 00 00 00", "1018 00 00 00 00 00 00 00 00",
                   "1020 00 00 00 00 00 00 00 00"});
}

// Sum, yyyy-xxxx, and the displacement of a JR at xxxx to yyyy.
TEST(monitor_session, arithmetic) {
  std::string t = run_session(
      "A 1000 1050\n"
      "A 1050 1000\n"
      "A 1000 1081\n"
      "A 1000 1082\n"
      "A 1000 F82\n"
      "A 1000 F81\n"
      "A FFFF 2\n" + monitor_halt_tail);
  expect_lines(t, {"> A 1000 1050", "2050 0050 4E",
                   "> A 1050 1000", "2050 FFB0 AE",
                   "> A 1000 1081", "2081 0081 7F",
                   "> A 1000 1082", "2082 0082 ??",
                   "> A 1000 F82", "1F82 FF82 80",
                   "> A 1000 F81", "1F81 FF81 ??",
                   "> A FFFF 2", "0001 0003 01"});
}

TEST(monitor_session, write_then_read_round_trips_a_block) {
  std::string first = run_session(
      "M 1000\n01 02 03 04 05 06 07 08 09 0A\n.\n"
      "W 1000 100A\n" + monitor_halt_tail);
  // Whole records of eight bytes, each with its checksum, then a full stop.
  std::vector<std::string> want = {"1000 01 02 03 04 05 06 07 08 34", "1008 09 0A 00 00 00 00 00 00 2B", "."};
  expect_lines(first, {"> W 1000 100A", want[0], want[1], want[2], "> M 1F00"});
  std::vector<std::string> lines = lines_of(first);
  std::string records;
  bool in = false;
  for (const std::string &l : lines) {
    if (in) records += l + "\n";
    if (l == "> W 1000 100A") in = true;
    if (in && l == ".") break;
  }
  ASSERT_EQ(records, want[0] + "\n" + want[1] + "\n.\n");

  std::string second = run_session("R\n" + records + "T 1000 100F\n" + monitor_halt_tail);
  expect_lines(second, {"> R", "> T 1000 100F", "1000 01 02 03 04 05 06 07 08",
                        "1008 09 0A 00 00 00 00 00 00"});
  EXPECT_EQ(count_lines(second, "Error"), 0) << second;

  // The records are also an image the emulator's loader takes.
  std::string loaded = run_session("T 1000 100F\n" + monitor_halt_tail, {{"block.nal", records}}, {"block.nal"});
  expect_lines(loaded, {"> T 1000 100F", "1000 01 02 03 04 05 06 07 08", "1008 09 0A 00 00 00 00 00 00"});
}

TEST(monitor_session, read_passes_over_lines_that_are_not_records) {
  std::string t = run_session(
      "R\n"
      "; Ostrel a comment line\n"
      "1000 11 22 33\n"
      "1008 01 02 03 04 05 06 07 08\n"
      "1010 0G 02 03 04 05 06 07 08\n"
      ".\n"
      "T 1000 1017\n" + monitor_halt_tail);
  expect_lines(t, {"> R", "> T 1000 1017", "1000 00 00 00 00 00 00 00 00", "1008 01 02 03 04 05 06 07 08",
                   "1010 00 00 00 00 00 00 00 00"});
}

// The program prints through ROUT and PRS and goes back with SCAL MRET;
// the monitor starts a fresh line for its prompt.
TEST(monitor_session, execute_runs_a_program_that_prints_and_returns) {
  std::string t = run_session(
      "M 1000\n"
      "3E 48 F7 EF 69 20 74 68 65 72 65\n"
      "00 DF 5B\n"
      ".\n"
      "E 1000\n"
      "A 1 2\n" + monitor_halt_tail);
  expect_lines(t, {"> E 1000", "Hi there", "> A 1 2", "0003 0001 FF"});
}

// Output that ends exactly at the end of a row wraps the cursor onto the
// next one; the prompt there still starts a line of its own, so the command
// typed after it is not joined to the output above.
TEST(monitor_session, prompt_after_output_of_whole_rows_starts_a_new_line) {
  for (const char *count : {"30", "60"}) {  // 48 and 96 characters
    std::string t = run_session(std::string("M 1000\n06 ") + count +
                                " 3E 2A F7 10 FD DF 5B\n"  // LD B,n; LD A,'*'; ROUT; DJNZ; SCAL MRET
                                ".\nE 1000\nA 1 2\n" + monitor_halt_tail);
    std::string stars(std::stoi(count, nullptr, 16), '*');
    expect_lines(t, {"> E 1000", stars + "> A 1 2", "0003 0001 FF"});
    EXPECT_EQ(count_lines(t, "Error"), 0) << t;
  }
}

// A program that ends with RET comes back to the prompt as well.
TEST(monitor_session, execute_returns_on_ret) {
  std::string t = run_session(
      "M 1000\n3E 2A F7 C9\n.\n"
      "E 1000\n"
      "A 1 2\n" + monitor_halt_tail);
  expect_lines(t, {"> E 1000", "*", "> A 1 2"});
}

// Routines by number and by relative call, with the registers they take:
// ARGS, TX1, TBCD2, TBCD3, B2HEX, SPACE, RCAL, CRLF, SOUT (bytes as they
// are, serial only), then a number that is no routine.
TEST(monitor_session, programs_reach_the_routines) {
  std::string t = run_session(
      "M 1000\n"
      "DF 60 DF 6C DF 67 21 34 12 DF 66\n"
      "3E AB DF 68 DF 69 D7 0B DF 6A\n"
      "21 30 10 06 03 DF 6D DF 70\n"
      "3E 21 F7 C9\n"
      ".\n"
      "M 1030\n4F 4B 0A\n.\n"
      "E 1000 ABCD\n"
      "A 1 2\n" + monitor_halt_tail);
  expect_lines(t, {"> E 1000 ABCD", "1000 ABCD 02 1234 AB !", "OK", "Error", "> A 1 2"});
}

TEST(monitor_session, breakpoint_shows_the_registers_and_is_taken_out) {
  std::string t = run_session(
      "M 1000\n21 34 12 00 76\n.\n"
      "B 1003\n"
      "E 1000\n"
      "T 1000\n" + monitor_halt_tail);
  std::vector<std::string> lines = lines_of(t);
  expect_lines(t, {"> E 1000", "PC   AF   BC   DE   HL   IX   IY   SP", "> T 1000",
                   "1000 21 34 12 00 76 00 00 00"});
  for (size_t i = 0; i + 1 < lines.size(); i++)
    if (lines[i] == "PC   AF   BC   DE   HL   IX   IY   SP") {
      const std::string &v = lines[i + 1];
      EXPECT_EQ(v.substr(0, 5), "1003 ") << v;       // where it stopped
      EXPECT_EQ(v.substr(20, 5), "1234 ") << v;      // HL as the program left it
      EXPECT_EQ(v.substr(35, 5), "0FFE ") << v;      // below the monitor's return address
    }
}

TEST(monitor_session, unknown_commands_and_bad_arguments_give_the_error) {
  std::string t = run_session(
      "Q\n"
      "T 1000 G\n"
      "T 1010 1000\n"
      "C 1 2\n"
      "M\n"
      "A 1 2 3\n"
      "W 1010 1000\n"
      "T 1 2 3 4 5 6 7 8 9 A B\n"
      "\n"
      "A 1 2\n" + monitor_halt_tail);
  expect_lines(t, {"> Q", "Error", "> T 1000 G", "Error", "> T 1010 1000", "Error", "> C 1 2", "Error",
                   "> M", "Error", "> A 1 2 3", "Error", "> W 1010 1000", "Error",
                   "> T 1 2 3 4 5 6 7 8 9 A B", "Error", "> ", "> A 1 2", "0003 0001 FF"});
}

TEST(monitor_session, bad_value_in_modify_keeps_the_address) {
  std::string t = run_session(
      "M 1000\n"
      "1Z\n"
      "55\n"
      ".\n"
      "T 1000\n" + monitor_halt_tail);
  expect_lines(t, {"1000 00 1Z", "Error", "1000 00 55", "1001 00 .", "1000 55 00 00 00 00 00 00 00"});
}

// A script line may end in LF, CR or CR LF.
class monitor_line_ends : public ::testing::TestWithParam<const char *> {};

TEST_P(monitor_line_ends, all_end_a_line) {
  std::string end = GetParam();
  std::string script;
  for (const std::string &l : lines_of("A 1000 1050\nT 1000\n" + monitor_halt_tail)) script += l + end;
  std::string t = run_session(script);
  expect_lines(t, {"> A 1000 1050", "2050 0050 4E", "> T 1000", "1000 00 00 00 00 00 00 00 00", "> E 1F00"});
  EXPECT_EQ(count_lines(t, "Error"), 0) << t;
  EXPECT_EQ(count_lines(t, "> "), 0) << "a line end read as two\n" << t;
}

INSTANTIATE_TEST_SUITE_P(monitor_session, monitor_line_ends, ::testing::Values("\n", "\r", "\r\n"),
                         [](const auto &info) {
                           std::string s = info.param;
                           return s == "\n" ? "lf" : s == "\r" ? "cr" : "crlf";
                         });

// A line that wraps over several screen rows is entered whole, up to the
// 122 characters of the line buffer (120 after the prompt); a longer one is
// refused and nothing of it runs. The echo wraps on the screen, the
// transcript keeps the line whole.
struct long_line_case {
  const char *name;
  std::string script;
  std::vector<std::string> want;
};

static std::string hex_bytes(int first, int count) {
  std::string s;
  char b[4];
  for (int i = 0; i < count; i++) {
    snprintf(b, sizeof b, "%02X", (first + i) & 0xff);
    if (i) s += ' ';
    s += b;
  }
  return s;
}

class monitor_long_lines : public ::testing::TestWithParam<long_line_case> {};

TEST_P(monitor_long_lines, are_whole_or_refused) {
  std::string t = run_session(GetParam().script + monitor_halt_tail);
  expect_lines(t, GetParam().want);
}

INSTANTIATE_TEST_SUITE_P(
    monitor_session, monitor_long_lines,
    ::testing::Values(
        // "1000 00 " and 37 bytes: 119 characters.
        long_line_case{"m_line_of_37_bytes", "M 1000\n" + hex_bytes(1, 37) + "\n.\nT 1020 1027\n",
                       {"1000 00 " + hex_bytes(1, 37), "1025 00 .", "> T 1020 1027",
                        "1020 21 22 23 24 25 00 00 00"}},
        // 40 bytes are 127 characters: nothing is stored, the address stays.
        long_line_case{"m_line_too_long", "M 1000\n" + hex_bytes(1, 40) + "\n.\nT 1000\n",
                       {"1000 00 " + hex_bytes(1, 40), "Error", "1000 00 .", "> T 1000",
                        "1000 00 00 00 00 00 00 00 00"}},
        long_line_case{"command_over_two_rows", "T 1000" + std::string(40, ' ') + "1008\n",
                       {"> T 1000" + std::string(40, ' ') + "1008", "1000 00 00 00 00 00 00 00 00",
                        "1008 00 00 00 00 00 00 00 00", "> M 1F00"}},
        // At the bottom of the screen the line scrolls up as it wraps.
        long_line_case{"command_over_two_rows_at_the_bottom",
                       [] {
                         std::string s;
                         for (int i = 0; i < 16; i++) s += "A 1 2\n";
                         return s + "T 1000" + std::string(40, ' ') + "1008\n";
                       }(),
                       {"> T 1000" + std::string(40, ' ') + "1008", "1000 00 00 00 00 00 00 00 00",
                        "1008 00 00 00 00 00 00 00 00", "> M 1F00"}},
        long_line_case{"command_too_long", "M 1000\n55\n.\nC 1000 1001 10" + std::string(110, ' ') + "0\nT 1000\n",
                       {"> C 1000 1001 10" + std::string(110, ' ') + "0", "Error", "> T 1000",
                        "1000 55 00 00 00 00 00 00 00"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A record line as W writes it: address, eight bytes, checksum.
static std::string record_line(int address, const std::vector<int> &bytes) {
  char b[8];
  snprintf(b, sizeof b, "%04X", address);
  int sum = (address >> 8) + (address & 0xff);
  for (int v : bytes) sum += v;
  std::string line = b;
  for (int v : bytes) {
    snprintf(b, sizeof b, " %02X", v);
    line += b;
  }
  snprintf(b, sizeof b, " %02X", sum & 0xff);
  return line + b;
}

static const std::vector<int> one_to_eight = {1, 2, 3, 4, 5, 6, 7, 8};

// R stores every record and reports the bad ones with their address: a
// wrong or missing checksum. A long line (a comment after the checksum) is
// a record like any other; a line that is no record is passed over.
TEST(monitor_tape, read_reports_bad_records_and_goes_on) {
  std::string good = record_line(0x1000, one_to_eight);
  std::string wrong = record_line(0x1008, one_to_eight);
  wrong.back() ^= 1;
  std::string t = run_session("R\n" + good + " ; the first record of a tape, with a comment that makes the line " +
                              "longer than the line buffer of the monitor" + std::string(80, '.') + "\n" +
                              wrong + "\n" + "1010 11 12 13 14 15 16 17 18\n" + "not a record\n" +
                              record_line(0x1018, {0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28}) + "\n" +
                              ".\nT 1000 101F\n" + monitor_halt_tail);
  expect_lines(t, {"> R", "Bad 1008", "Bad 1010", "02 bad", "> T 1000 101F", "1000 01 02 03 04 05 06 07 08",
                   "1008 01 02 03 04 05 06 07 08", "1010 11 12 13 14 15 16 17 18",
                   "1018 21 22 23 24 25 26 27 28"});
  EXPECT_EQ(count_lines(t, "Bad 1000"), 0) << t;
  EXPECT_EQ(count_lines(t, "Bad 1018"), 0) << t;
}

// W's records read back as a script restore memory without any command:
// the monitor takes a record line at the prompt as the start of a tape.
TEST(monitor_tape, records_at_the_prompt_are_read_as_a_tape) {
  std::string t = run_session(record_line(0x1000, one_to_eight) + "\n" +
                              record_line(0x1008, {9, 10, 11, 12, 13, 14, 15, 16}) + "\n.\nT 1000 100F\n" +
                              monitor_halt_tail);
  expect_lines(t, {"> " + record_line(0x1000, one_to_eight), "00 bad", "> T 1000 100F",
                   "1000 01 02 03 04 05 06 07 08", "1008 09 0A 0B 0C 0D 0E 0F 10"});
}

// V compares a tape with memory, reports the records that differ, and
// changes nothing.
TEST(monitor_tape, verify_reports_what_differs_and_changes_nothing) {
  std::string block = record_line(0x1000, one_to_eight) + "\n" + record_line(0x1008, one_to_eight) + "\n";
  std::string t = run_session("M 100C\n55\n.\nV\n" + block + ".\nT 1000 100F\n" + monitor_halt_tail,
                              {{"block.nal", block}}, {"block.nal"});
  expect_lines(t, {"> V", "Bad 1008", "01 bad", "> T 1000 100F", "1000 01 02 03 04 05 06 07 08",
                   "1008 01 02 03 04 55 06 07 08"});
  EXPECT_EQ(count_lines(t, "Bad 1000"), 0) << t;
}

// The registers shown next after the first line `command` at or after line
// `from` of the transcript (which moves past them): PC AF BC DE HL IX IY SP,
// five columns each.
static std::string registers_after(const std::vector<std::string> &lines, const std::string &command,
                                   size_t &from) {
  while (from < lines.size() && lines[from] != command) from++;
  while (from + 1 < lines.size() && lines[from] != "PC   AF   BC   DE   HL   IX   IY   SP") from++;
  if (from + 1 < lines.size() && lines[from + 1].size() >= 39) return lines[++from];
  ADD_FAILURE() << "no registers after \"" << command << "\"";
  return std::string(40, ' ');
}

static std::string field(const std::string &registers, int n) { return registers.substr(5 * n, 4); }
enum { PC, AF, BC, DE, HL, IX, IY, SP };

// A loop stopped at a breakpoint, continued with E, stepped with S through
// a taken jump, HL changed with G, then run to its end: the loop stores HL.
TEST(monitor_debugger, breakpoint_step_and_continue) {
  std::string t = run_session(
      "M 1000\n"
      "21 00 00 23 7D FE 03 20 FA 22 00 11 DF 5B\n"  // HL=0; 1003: INC HL; LD A,L; CP 3; JR NZ,1003
      ".\n"                                           // LD (1100),HL; SCAL MRET
      "B 1003\nE 1000\nE\nS\nS\nS\nS\nG 4 2\nE\nT 1100\n" + monitor_halt_tail);
  std::vector<std::string> lines = lines_of(t);
  size_t at = 0;
  struct { const char *command, *pc, *hl; } stops[] = {
      {"> E 1000", "1003", "0000"}, {"> E", "1003", "0001"}, {"> S", "1004", "0002"}, {"> S", "1005", "0002"},
      {"> S", "1007", "0002"},      {"> S", "1003", "0002"}, {"> G 4 2", "1003", "0002"},
  };
  for (auto &s : stops) {
    std::string r = registers_after(lines, s.command, at);
    EXPECT_EQ(field(r, PC), s.pc) << s.command << "\n" << t;
    EXPECT_EQ(field(r, HL), s.hl) << s.command << "\n" << t;
    EXPECT_EQ(field(r, SP), "0FFE") << s.command << "\n" << t;
  }
  expect_lines(t, {"> G 4 2", "> E", "> T 1100", "1100 03 00 00 00 00 00 00 00"});
}

// S xxxx runs one instruction and stops where it goes: after it, or at the
// target of a jump or call (S xxxx starts with HL = xxxx, so JP (HL) stays
// at xxxx); a call into the monitor (SCAL, PRS with its string) is stepped
// over. With a DD or FD prefix the instruction works on
// IX or IY: (IX+d) takes its displacement byte, JP (IX) and JP (IY) go to
// the stored register (set by the step before), the last of two prefixes
// counts, and a prefix before an instruction without HL leaves it as it is.
// `steps` S commands in all; the last one's registers are checked.
struct step_case {
  const char *name, *bytes, *pc, *sp;
  int steps = 1;
};

class monitor_steps : public ::testing::TestWithParam<step_case> {};

TEST_P(monitor_steps, stop_where_the_instruction_goes) {
  const step_case &c = GetParam();
  std::string steps = "S 1000\n";
  for (int i = 1; i < c.steps; i++) steps += "S\n";
  std::string t = run_session(std::string("M 1000\n") + c.bytes + "\n.\n" + steps + monitor_halt_tail);
  std::vector<std::string> lines = lines_of(t);
  size_t at = 0;
  std::string r = registers_after(lines, "> S 1000", at);
  for (int i = 1; i < c.steps; i++) r = registers_after(lines, "> S", at);
  EXPECT_EQ(field(r, PC), c.pc) << t;
  EXPECT_EQ(field(r, SP), c.sp) << t;
}

INSTANTIATE_TEST_SUITE_P(
    monitor_debugger, monitor_steps,
    ::testing::Values(step_case{"load_word", "21 34 12", "1003", "0FFE"}, step_case{"jr", "18 05", "1007", "0FFE"},
                      step_case{"djnz_taken", "10 02", "1004", "0FFE"},
                      step_case{"jp", "C3 00 20", "2000", "0FFE"}, step_case{"call", "CD 00 20", "2000", "0FFC"},
                      step_case{"scal", "DF 69", "1002", "0FFE"}, step_case{"prs", "EF 41 42 00", "1004", "0FFE"},
                      step_case{"ed_four_bytes", "ED 43 00 20", "1004", "0FFE"},
                      step_case{"cb", "CB 27", "1002", "0FFE"}, step_case{"jp_hl", "E9", "1000", "0FFE"},
                      step_case{"ld_ix_word", "DD 21 34 12", "1004", "0FFE"},
                      step_case{"ld_a_ix_d", "DD 7E 05", "1003", "0FFE"},
                      step_case{"ld_ix_d_n", "DD 36 05 07", "1004", "0FFE"},
                      step_case{"inc_iy_d", "FD 34 05", "1003", "0FFE"},
                      step_case{"bit_ix_d", "DD CB 05 46", "1004", "0FFE"},
                      step_case{"push_iy", "FD E5", "1002", "0FFC"},
                      step_case{"jp_ix", "DD 21 00 20 DD E9", "2000", "0FFE", 2},
                      step_case{"jp_iy", "FD 21 00 30 FD E9", "3000", "0FFE", 2},
                      step_case{"two_prefixes", "DD FD 21 34 12", "1005", "0FFE"},
                      step_case{"prefix_before_jr", "DD 18 05", "1008", "0FFE"},
                      step_case{"prefix_before_ld_a_n", "FD 3E 05", "1003", "0FFE"}),
    [](const auto &info) { return std::string(info.param.name); });

// Every command clears the arguments it was not given: a program started
// with E finds them in BC and DE.
TEST(monitor_session, arguments_not_given_are_zero) {
  std::string t = run_session("M 1000\n60 69 DF 6C C9\n.\nE 1000 22 333\nE 1000\n" + monitor_halt_tail);  // HL=BC; TX1
  expect_lines(t, {"> E 1000 22 333", "0333 0022 ", "> E 1000", "0000 0000 "});
}

// A script ends only at the end of its input: not at X 0, nor when a
// program flips the drive LED off.
TEST(monitor_session, script_goes_on_after_x0_and_mflp) {
  std::string t = run_session("X 0\nA 1 2\nM 1000\nDF 5F C9\n.\nE 1000\nA 3 4\n" + monitor_halt_tail);
  expect_lines(t, {"> X 0", "> A 1 2", "0003 0001 FF", "> E 1000", "> A 3 4", "0007 0001 FF", "> E 1F00"});
}

// INLIN's INLOFS: where in the returned line the cursor was at the call.
TEST(monitor_session, inlin_gives_the_offset_of_its_start) {
  std::string t = run_session(
      "M 1000\nEF 3F 20 00 DF 63 3A 3F 0C DF 68 DF 6A C9\n.\n"  // PRS "? "; INLIN; LD A,(INLOFS); B2HEX
      "E 1000\n12\n" + monitor_halt_tail);
  expect_lines(t, {"> E 1000", "? 12", "02"});
}

// The same at the bottom of the screen with an answer that wraps, so the
// screen scrolls while INLIN reads.
TEST(monitor_session, inlin_offset_survives_a_scroll) {
  std::string fill;
  for (int i = 0; i < 16; i++) fill += "A 1 2\n";
  std::string answer(60, '1');
  std::string t = run_session("M 1000\nEF 3F 20 00 DF 63 3A 3F 0C DF 68 DF 6A C9\n.\n" + fill + "E 1000\n" + answer +
                              "\n" + monitor_halt_tail);
  expect_lines(t, {"> E 1000", "? " + answer, "02"});
}

// Slips of the tape commands and the debugger, each case a session whose
// transcript must hold `want` in order and none of `absent`.
struct slip_case {
  const char *name;
  std::string script;
  std::vector<std::string> want, absent;
};

class monitor_slips : public ::testing::TestWithParam<slip_case> {};

TEST_P(monitor_slips, behave) {
  const slip_case &c = GetParam();
  std::string t = run_session(c.script + monitor_halt_tail);
  expect_lines(t, c.want);
  for (const std::string &a : c.absent) EXPECT_EQ(count_lines(t, a), 0) << "\"" << a << "\" in\n" << t;
}

// The program for the breakpoint cases: eight NOPs, then RET at 1108.
static const std::string nops_then_ret = "M 1100\n00 00 00 00 00 00 00 00 C9\n.\n";

// The registers line after `command`, for the cases that look at a field.
static std::string registers_of(const std::string &script, const std::string &command) {
  std::vector<std::string> lines = lines_of(run_session(script + monitor_halt_tail));
  size_t at = 0;
  return registers_after(lines, command, at);
}

INSTANTIATE_TEST_SUITE_P(
    monitor_session, monitor_slips,
    ::testing::Values(
        // A tape read that finds no record says so, never "00 bad".
        slip_case{"read_of_nothing", "R\n.\n", {"> R", "No tape", "> M 1F00"}, {"00 bad"}},
        slip_case{"verify_of_nothing", "V\nnot a record\n.\n", {"> V", "No tape", "> M 1F00"}, {"00 bad"}},
        // W's mark of a tape cut short by a key is shown by R and V.
        slip_case{"read_shows_a_stopped_tape",
                  "R\n" + record_line(0x1000, one_to_eight) + "\nStopped\n.\nT 1000\n",
                  {"> R", "Stopped", "00 bad", "> T 1000", "1000 01 02 03 04 05 06 07 08"}, {}},
        slip_case{"verify_shows_a_stopped_tape",
                  "V\n" + record_line(0x1000, {0, 0, 0, 0, 0, 0, 0, 0}) + "\nStopped\n.\n",
                  {"> V", "Stopped", "00 bad"}, {}},
        // A register number above 7 is an error and changes nothing.
        slip_case{"register_8", "G 8 1200\nG\n", {"> G 8 1200", "Error", "> G", "0000 0000 0000 0000 0000 0000 0000 0000 "}, {}},
        slip_case{"register_9", "G 9 1\nG\n", {"> G 9 1", "Error", "> G", "0000 0000 0000 0000 0000 0000 0000 0000 "}, {}},
        slip_case{"register_10", "G 10 2222\nG 108 3\nG\n",
                  {"> G 10 2222", "Error", "> G 108 3", "Error", "> G", "0000 0000 0000 0000 0000 0000 0000 0000 "}, {}},
        // With no program stopped, E and S report it and the monitor goes on.
        slip_case{"continue_with_nothing_stopped", "E\nA 1 2\n", {"> E", "Error", "> A 1 2", "0003 0001 FF"}, {}},
        slip_case{"step_with_nothing_stopped", "S\nA 1 2\n", {"> S", "Error", "> A 1 2", "0003 0001 FF"}, {}},
        // 120 characters typed after the prompt are a command; 121 are too many.
        slip_case{"command_of_120_characters",
                  "T 1000" + std::string(110, ' ') + "1008\nT 1000" + std::string(111, ' ') + "1008\n",
                  {"> T 1000" + std::string(110, ' ') + "1008", "1000 00 00 00 00 00 00 00 00",
                   "1008 00 00 00 00 00 00 00 00", "> T 1000" + std::string(111, ' ') + "1008", "Error"}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// S xxxx and E xxxx start a new program from the monitor's own stack, however
// many times a program was stopped before: SP stays 0FFE. One session for
// each, with the command given three times; the registers after each of the
// three are read from its transcript.
TEST(monitor_debugger, new_starts_leave_sp_where_it_was) {
  struct { std::string script, command; } starts[] = {
      {nops_then_ret + "S 1100\nS 1100\nS 1100\n", "> S 1100"},
      {nops_then_ret + "B 1104\nE 1100\nE 1100\nE 1100\n", "> E 1100"},
  };
  for (const auto &s : starts) {
    std::vector<std::string> lines = lines_of(run_session(s.script + monitor_halt_tail));
    size_t at = 0;
    for (int n = 1; n <= 3; n++) EXPECT_EQ(field(registers_after(lines, s.command, at), SP), "0FFE") << n;
  }
}

// E continues from a breakpoint on a RET, which goes back to the monitor with
// no breakpoint reached; the S after it still stops after one instruction.
TEST(monitor_debugger, step_after_a_continue_that_returned) {
  std::string r = registers_of(nops_then_ret + "B 1108\nE 1100\nE\nS 1100\n", "> S 1100");
  EXPECT_EQ(field(r, PC), "1101") << r;
}
