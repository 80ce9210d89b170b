// BASIC sessions as a person types them: a script fed to the monitor's
// script mode with -i (J first, then the lines typed at BASIC's prompt), the
// transcript read back from "serialout.txt", under the dummy video driver.
// Each script ends by poking a HALT into free RAM and calling it, so the run
// ends when the emulated processor stops.
#include "process.h"
#include "session.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A HALT at 0xD000, called: the last line of every script.
const char *const halt_line = "POKE &D000,118:X=USR(&D000)\n";

struct session {
  run_result result;
  std::string transcript;  // "serialout.txt"
};

// Runs BASIC with `script` typed at its prompt; `tail` (default: the HALT
// line) follows the script. Without the HALT the run is stopped after
// `wait_ms`.
session run_basic(const std::string &script, const std::string &tail = halt_line, int wait_ms = 0) {
  temp_folder folder;
  const std::string &dir = folder.path;
  write_file(dir + "/nassys3.nal", read_file(MONITOR_NAL));
  write_file(dir + "/basic.nal", read_file(BASIC_NAL));
  write_file(dir + "/script.txt", "J\n" + script + tail);
  run_options o;
  o.dir = dir;
  o.stop = wait_ms ? stop_after_ms : stop_on_halt;
  o.timeout_ms = wait_ms ? wait_ms : 30000;
  session s;
  s.result = run_program({ostrel_binary(), "-i", "script.txt"}, o);
  s.transcript = read_file(dir + "/serialout.txt");
  return s;
}

// The `n` transcript lines after the first line equal to `echo` (a typed
// line as BASIC echoes it), searching from line `from`.
std::vector<std::string> after(const std::vector<std::string> &lines, const std::string &echo, size_t n,
                               size_t from = 0) {
  for (size_t i = from; i < lines.size(); i++)
    if (lines[i] == echo) {
      std::vector<std::string> out;
      for (size_t k = i + 1; k < lines.size() && out.size() < n; k++) out.push_back(lines[k]);
      return out;
    }
  return {"(no line \"" + echo + "\")"};
}

void expect_halted(const session &s) {
  EXPECT_FALSE(s.result.timed_out) << s.transcript;
}

TEST(basic_session, JStartsItAndItGreets) {
  session s = run_basic("");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "OSTREL BASIC", 2), (std::vector<std::string>{"51742 BYTES FREE", "OK"}))
      << s.transcript;
}

// MONITOR goes to the monitor's prompt; its Z command comes back with the
// program kept.
TEST(basic_session, MonitorAndBackWithZ) {
  session s = run_basic("10 PRINT \"KEPT\"\nMONITOR\nZ\nLIST\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  auto mon = std::find(lines.begin(), lines.end(), "MONITOR");
  ASSERT_NE(mon, lines.end()) << s.transcript;
  ASSERT_LT(mon + 4, lines.end()) << s.transcript;
  EXPECT_NE(mon[1].find('Z'), std::string::npos) << "the monitor's prompt with Z typed: " << mon[1];
  EXPECT_EQ(std::vector<std::string>(mon + 2, mon + 5), (std::vector<std::string>{"OK", "LIST", "10 PRINT \"KEPT\""}));
}

TEST(basic_session, ProgramEnteredOutOfOrderListedAndRun) {
  session s = run_basic(
      "30 PRINT \"C\";\n"
      "10 PRINT \"A\";\n"
      "20 PRINT \"X\";\n"
      "20 PRINT \"B\";\n"    // replaces 20
      "25 REM GONE\n"
      "25\n"                 // deletes 25
      "99\n"                 // deleting a line that is not there: nothing
      "40 print\n"           // keywords typed in lower case are folded
      "LIST\n"
      "RUN\n"
      "LIST 20-30\n"
      "LIST 30-\n"
      "LIST -10\n"
      "LIST 20\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "LIST", 5),
            (std::vector<std::string>{"10 PRINT \"A\";", "20 PRINT \"B\";", "30 PRINT \"C\";", "40 PRINT", "OK"}));
  EXPECT_EQ(after(lines, "RUN", 2), (std::vector<std::string>{"ABC", "OK"}));
  EXPECT_EQ(after(lines, "LIST 20-30", 3),
            (std::vector<std::string>{"20 PRINT \"B\";", "30 PRINT \"C\";", "OK"}));
  EXPECT_EQ(after(lines, "LIST 30-", 3), (std::vector<std::string>{"30 PRINT \"C\";", "40 PRINT", "OK"}));
  EXPECT_EQ(after(lines, "LIST -10", 2), (std::vector<std::string>{"10 PRINT \"A\";", "OK"}));
  EXPECT_EQ(after(lines, "LIST 20", 2), (std::vector<std::string>{"20 PRINT \"B\";", "OK"}));
}

// One PRINT per case, in one session; what BASIC prints on the next line.
TEST(basic_session, ArithmeticAndPrecedence) {
  struct row { const char *expr, *shown; };
  const row table[] = {
      {"1+2*3", " 7"},          {"(1+2)*3", " 9"},       {"10-4-3", " 3"},
      {"100/10/5", " 2"},       {"2+3*4-10/5", " 12"},   {"-(3+4)*2", "-14"},
      {"7/2", " 3"},            {"-7/2", "-3"},          {"7 MOD 3", " 1"},
      {"-7 MOD 3", "-1"},       {"7 MOD -3", " 1"},      {"2*-3", "-6"},
      {"-2*-3", " 6"},          {"1<2", "-1"},           {"2<1", " 0"},
      {"3=3", "-1"},            {"3<>3", " 0"},          {"2>=2", "-1"},
      {"2<=1", " 0"},           {"5>4", "-1"},           {"-1<1", "-1"},
      {"1+1=2", "-1"},          {"12 AND 10", " 8"},     {"12 OR 3", " 15"},
      {"NOT 0", "-1"},          {"NOT 1=2", "-1"},       {"1=1 AND 2=3", " 0"},
      {"1=2 OR 2=2", "-1"},     {"3 OR 4 AND 2", " 3"},  {"32767", " 32767"},
      {"-32767-1", "-32768"},   {"-128*256", "-32768"},  {"ABS(-5)+ABS(5)", " 10"},
      {"&FF", " 255"},          {"&E000", "-8192"},      {"PEEK(&E000)", " 195"},
      {"ASC(\"A\")", " 65"},    {"ASC(CHR$(90))", " 90"},
      {"32767+1", "?OV ERROR"}, {"-32767-2", "?OV ERROR"}, {"200*200", "?OV ERROR"},
      {"(-32767-1)/-1", "?OV ERROR"}, {"-(-32767-1)", "?OV ERROR"}, {"32768", "?OV ERROR"},
      {"ABS(-32767-1)", "?OV ERROR"}, {"&10000", "?OV ERROR"},
      {"1/0", "?/0 ERROR"},     {"5 MOD 0", "?/0 ERROR"},
  };
  std::string script;
  for (const row &r : table) script += std::string("PRINT ") + r.expr + "\n";
  session s = run_basic(script);
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  for (const row &r : table)
    EXPECT_EQ(after(lines, std::string("PRINT ") + r.expr, 1)[0], r.shown) << "PRINT " << r.expr;
}

TEST(basic_session, PrintSeparatorsVariablesAndFunctions) {
  struct row { const char *typed, *shown; };
  const row table[] = {
      {"PRINT 1;2;-3", " 1 2-3"},
      {"PRINT \"A\",\"B\",3", "A           B            3"},
      {"PRINT \"AB\";", "AB"},  // the line stays open; OK starts a new one
      {"PRINT", ""},
      {"PRINT CHR$(72);CHR$(73)", "HI"},
      {"A=5:B0=7:LET Z9=-1:PRINT A;B0;Z9;A*B0", " 5 7-1 35"},
      {"PRINT A0;B", " 0 0"},
      {"POKE 12288,65:PRINT PEEK(12288)", " 65"},
      {"R=RND(6):PRINT R>=1 AND R<=6", "-1"},
      // LD HL,12345 : RET, called
      {"POKE 12288,33:POKE 12289,57:POKE 12290,48:POKE 12291,201:PRINT USR(12288)", " 12345"},
      {"? 6*7", " 42"},
      {"CLEAR:PRINT A;B0", " 0 0"},
  };
  std::string script;
  for (const row &r : table) script += std::string(r.typed) + "\n";
  session s = run_basic(script);
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  for (const row &r : table) EXPECT_EQ(after(lines, r.typed, 1)[0], r.shown) << r.typed;
  EXPECT_EQ(after(lines, "PRINT \"AB\";", 2), (std::vector<std::string>{"AB", "OK"}));
}

TEST(basic_session, ForNextGosubAndIf) {
  session s = run_basic(
      "100 FOR I=10 TO 1 STEP -3:PRINT I;:NEXT:PRINT\n"
      "110 FOR I=1 TO 2:FOR J=1 TO 3:PRINT I*10+J;:NEXT J:NEXT I:PRINT\n"
      "120 FOR K=0 TO 10 STEP 5:PRINT K;:NEXT K:PRINT \" AFTER\";K\n"
      "130 FOR K=5 TO 1:PRINT \"ONCE\";K:NEXT\n"
      "140 FOR I=32760 TO 32767 STEP 3:PRINT I;:NEXT:PRINT\n"
      "150 GOSUB 500:PRINT \"BACK\"\n"
      "160 IF 1 THEN PRINT \"T1\":PRINT \"T2\"\n"
      "170 IF 0 THEN PRINT \"F1\":PRINT \"F2\"\n"
      "180 IF 2>1 THEN 200\n"
      "190 PRINT \"SKIPPED\"\n"
      "200 IF 1=1 GOTO 220\n"
      "210 PRINT \"SKIPPED\"\n"
      "220 N=0\n"
      "230 N=N+1:IF N<3 THEN GOSUB 600:GOTO 230\n"
      "240 FOR Q=1 TO 3:GOTO 250\n"
      "250 NEXT Q:PRINT \"Q\";Q\n"
      "260 END\n"
      "270 PRINT \"NOT REACHED\"\n"
      "500 PRINT \"S1\";:GOSUB 510:PRINT \"S1B\":RETURN\n"
      "510 PRINT \"S2\";:GOSUB 520:RETURN\n"
      "520 FOR L=1 TO 9:PRINT \"S3\":RETURN\n"
      "600 PRINT \"SUB\";N:RETURN\n"
      "RUN\n");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "RUN", 14),
            (std::vector<std::string>{" 10 7 4 1", " 11 12 13 21 22 23", " 0 5 10 AFTER 15", "ONCE 5",
                                      " 32760 32763 32766", "S1S2S3", "S1B", "BACK", "T1", "T2", "SUB 1",
                                      "SUB 2", "Q 4", "OK"}));
}

TEST(basic_session, InputPromptsAsksAgainAndTakesSeveralValues) {
  session s = run_basic(
      "10 INPUT \"NUMBER\";N\n"
      "20 INPUT A,B\n"
      "30 INPUT C,D\n"
      "40 PRINT N*2;A+B;C-D\n"
      "RUN\n"
      "21\n"
      "XYZ\n"
      "3, -4\n"
      "10\n"
      "4\n");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "RUN", 7),
            (std::vector<std::string>{"NUMBER? 21", "? XYZ", "?REDO", "? 3, -4", "? 10", "?? 4", " 42-1 6"}));
}

// Each error once, in a program (the message names the line) and the program
// is still there afterwards.
TEST(basic_session, ErrorsNameTheLineAndKeepTheProgram) {
  struct row { const char *line, *message; };
  const row table[] = {
      {"10 PRINT 1+", "?SN ERROR IN 10"},
      {"11 X=32767:X=X+1", "?OV ERROR IN 11"},
      {"12 PRINT 5/(2-2):PRINT \"NOT RUN\"", "?/0 ERROR IN 12"},
      {"13 NEXT I", "?NF ERROR IN 13"},
      {"14 RETURN", "?RG ERROR IN 14"},
      {"15 GOSUB 15", "?OM ERROR IN 15"},
      {"16 GOTO 99", "?UL ERROR IN 16"},
      {"17 PRINT RND(0)", "?FC ERROR IN 17"},
      {"18 STOP", "BREAK IN 18"},
  };
  std::string script;
  for (const row &r : table) script += std::string("NEW\n") + r.line + "\nRUN\nLIST\n";
  session s = run_basic(script);
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  size_t from = 0;
  for (const row &r : table) {
    auto it = std::find(lines.begin() + from, lines.end(), std::string(r.line));
    ASSERT_NE(it, lines.end()) << r.line;
    from = it - lines.begin() + 1;
    EXPECT_EQ(after(lines, "RUN", 5, from),
              (std::vector<std::string>{r.message, "OK", "LIST", r.line, "OK"}));
  }
}

// A line typed without a number names no line; line numbers outside 1-65529
// are refused.
TEST(basic_session, ErrorsInDirectMode) {
  struct row { const char *typed, *message; };
  const row table[] = {
      {"PRINT (1", "?SN ERROR"},
      {"65530 PRINT", "?SN ERROR"},
      {"0 PRINT", "?SN ERROR"},
      {"GOTO 1000", "?UL ERROR"},
      {"PRINT ((((((((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))))))))", "?OM ERROR"},
      {"PRINT ASC(\"\")", "?FC ERROR"},
  };
  std::string script;
  for (const row &r : table) script += std::string(r.typed) + "\n";
  session s = run_basic(script + "LIST\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  for (const row &r : table)
    EXPECT_EQ(after(lines, r.typed, 2), (std::vector<std::string>{r.message, "OK"})) << r.typed;
  EXPECT_EQ(after(lines, "LIST", 1)[0], "OK") << "no line was stored";
}

// The program is saved as text between marker lines in "serialout.txt"; that
// part of the file, typed junk before it included, loads it back.
TEST(basic_session, CsaveThenCloadRoundTrip) {
  const std::vector<std::string> program = {
      "10 REM SAVED \"AS TEXT\"",
      "20 FOR I=1 TO 3:PRINT I*I;:NEXT",
      "30 IF I>3 THEN PRINT \" DONE\"",
      "40 REM GRAPHICS \x81\xff",  // bytes of 0x80 and up, 0xFF among them, pass
  };
  std::string typed;
  for (const auto &l : program) typed += l + "\n";
  session saved = run_basic(typed + "CSAVE\nPRINT \"SAVED\"\n");
  expect_halted(saved);
  auto lines = lines_of(saved.transcript);
  std::vector<std::string> block = {"%OSTREL-BASIC"};
  block.insert(block.end(), program.begin(), program.end());
  block.push_back("%END");
  EXPECT_EQ(after(lines, "CSAVE", block.size() + 1).back(), "OK");
  auto got = after(lines, "CSAVE", block.size());
  EXPECT_EQ(got, block);

  size_t end = saved.transcript.find("%END\n");
  ASSERT_NE(end, std::string::npos) << saved.transcript;
  session loaded = run_basic("NEW\n20 PRINT \"OLD\"\nCLOAD\n" + saved.transcript.substr(0, end + 5) +
                             "LIST\nRUN\n");
  expect_halted(loaded);
  auto back = lines_of(loaded.transcript);
  EXPECT_EQ(after(back, "CLOAD", 2), (std::vector<std::string>{"OK", "LIST"}));  // read silently, no error
  std::vector<std::string> listing = program;
  listing.push_back("OK");
  EXPECT_EQ(after(back, "LIST", listing.size()), listing);
  EXPECT_EQ(after(back, "RUN", 2), (std::vector<std::string>{" 1 4 9 DONE", "OK"}));
}

// Serial input that ends before the end marker (the monitor then waits for
// the keyboard, so the run is stopped after a while).
TEST(basic_session, CloadReportsInputThatEndsEarly) {
  session s = run_basic("10 PRINT\nCLOAD\n%OSTREL-BASIC\n20 PRINT\n", "", 3000);
  auto lines = lines_of(s.transcript);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(after(lines, "CLOAD", 2), (std::vector<std::string>{"?LD ERROR", "OK"}));
}

TEST(basic_session, WarmStartKeepsTheProgramColdStartClearsIt) {
  session s = run_basic("10 PRINT \"KEPT\"\nX=USR(&E003)\nLIST\nX=USR(&E000)\nLIST\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "X=USR(&E003)", 3), (std::vector<std::string>{"OK", "LIST", "10 PRINT \"KEPT\""}));
  EXPECT_EQ(after(lines, "X=USR(&E000)", 5),
            (std::vector<std::string>{"OSTREL BASIC", "51742 BYTES FREE", "OK", "LIST", "OK"}));
}

}  // namespace
