// BASIC sessions as a person types them: a script fed to the monitor's
// script mode with -i (J first, then the lines typed at BASIC's prompt), the
// transcript read back from "serialout.txt", under the dummy video driver.
// Each script ends by poking a HALT into free RAM and calling it, so the run
// ends when the emulated processor stops.
#include "session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// "serialout.txt" and how the run ended.
using session = session_run;

// Runs BASIC with `script` typed at its prompt; `tail` (default: the HALT
// line) follows the script. Without the HALT the run is stopped after
// `wait_ms`.
session run_basic(const std::string &script, const std::string &tail = basic_halt_tail, int wait_ms = 0) {
  session_setup setup;
  setup.with_basic = true;
  setup.stop_after_ms = wait_ms;
  return run_session_script(basic_script(script, tail), setup);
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

TEST(basic_session, j_starts_it_and_it_greets) {
  session s = run_basic("");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "OSTREL BASIC", 2), (std::vector<std::string>{"50918 BYTES FREE", "OK"}))
      << s.transcript;
}

// MONITOR goes to the monitor's prompt; its Z command comes back with the
// program kept.
TEST(basic_session, monitor_and_back_with_z) {
  session s = run_basic("10 PRINT \"KEPT\"\nMONITOR\nZ\nLIST\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  auto mon = std::find(lines.begin(), lines.end(), "MONITOR");
  ASSERT_NE(mon, lines.end()) << s.transcript;
  ASSERT_LT(mon + 4, lines.end()) << s.transcript;
  EXPECT_NE(mon[1].find('Z'), std::string::npos) << "the monitor's prompt with Z typed: " << mon[1];
  EXPECT_EQ(std::vector<std::string>(mon + 2, mon + 5), (std::vector<std::string>{"OK", "LIST", "10 PRINT \"KEPT\""}));
}

TEST(basic_session, program_entered_out_of_order_listed_and_run) {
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

// A line longer than a screen row is read whole from the rows it wrapped
// onto (typed from the top of a cleared screen).
TEST(basic_session, long_lines_are_read_whole) {
  const std::string line = "10 A$=\"" + std::string(70, 'X') + "\":PRINT LEN(A$);\"END\"";
  session s = run_basic("CLS\n" + line + "\nLIST\nRUN\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "LIST", 2), (std::vector<std::string>{line, "OK"}));
  EXPECT_EQ(after(lines, "RUN", 2), (std::vector<std::string>{" 70 END", "OK"}));
}

// One PRINT per case, in one session; what BASIC prints on the next line:
// numbers with a leading space or minus and a trailing space, up to six
// digits, exponent form for the very large and small.
TEST(basic_session, expressions_and_their_printed_forms) {
  struct row { const char *expr, *shown; };
  const row table[] = {
      {"1+2*3", " 7 "},           {"(1+2)*3", " 9 "},         {"10-4-3", " 3 "},
      {"100/10/5", " 2 "},        {"2+3*4-10/5", " 12 "},     {"-(3+4)*2", "-14 "},
      {"7/2", " 3.5 "},           {"-7/2", "-3.5 "},          {"1/3", " .333333 "},
      {"2/3", " .666667 "},       {"2*-3", "-6 "},            {"-2*-3", " 6 "},
      {"2^10", " 1024 "},         {"-2^2", "-4 "},            {"2^-1", " .5 "},
      {"2^3^2", " 64 "},          {"1E3", " 1000 "},          {"1.5E-4", " 1.5E-04 "},
      {".5+.25", " .75 "},        {"1E10", " 1E+10 "},        {"123456789", " 1.23457E+08 "},
      {"32767+1", " 32768 "},     {"1<2", "-1 "},             {"2<1", " 0 "},
      {"3=3", "-1 "},             {"3<>3", " 0 "},            {"2>=2", "-1 "},
      {"2<=1", " 0 "},            {"5>4", "-1 "},             {"1+1=2", "-1 "},
      {"12 AND 10", " 8 "},       {"12 OR 3", " 15 "},        {"NOT 0", "-1 "},
      {"NOT 1=2", "-1 "},         {"1=1 AND 2=3", " 0 "},     {"3 OR 4 AND 2", " 3 "},
      {"-1 AND -32768", "-32768 "}, {"&FF", " 255 "},         {"&E000", " 57344 "},
      {"PEEK(&E000)", " 195 "},   {"SGN(-3);SGN(0);SGN(.1)", "-1  0  1 "},
      {"ABS(-2.5)", " 2.5 "},     {"INT(-2.5);INT(2.5)", "-3  2 "},
      {"SQR(16)", " 4 "},         {"EXP(0);LOG(1)", " 1  0 "},
      {"SIN(0);COS(0);TAN(0);ATN(0)", " 0  1  0  0 "},
      {"ASC(\"A\")", " 65 "},     {"LEN(\"ABC\")", " 3 "},    {"VAL(\"1.5E2\")", " 150 "},
      {"VAL(\" -7X\")", "-7 "},   {"VAL(\"X\")", " 0 "},      {"\"AB\"+\"CD\"", "ABCD"},
      {"STR$(-1.5)", "-1.5"},     {"CHR$(65)+CHR$(66)", "AB"}, {"\"A\"<\"B\"", "-1 "},
      {"\"AB\"<\"A\"", " 0 "},    {"\"ABC\"=\"ABC\"", "-1 "}, {"LEFT$(\"HELLO\",2)", "HE"},
      {"RIGHT$(\"HELLO\",3)", "LLO"}, {"MID$(\"HELLO\",2,3)", "ELL"},
      {"MID$(\"HELLO\",4)", "LO"}, {"MID$(\"HELLO\",9);\"|\"", "|"},
      {"1E38*10", "?OV ERROR"},   {"1/0", "?/0 ERROR"},       {"32768 AND 1", "?FC ERROR"},
      {"\"A\"+1", "?TM ERROR"},   {"-\"A\"", "?TM ERROR"},    {"SQR(-1)", "?FC ERROR"},
      {"LOG(0)", "?FC ERROR"},    {"CHR$(256)", "?FC ERROR"}, {"1+", "?SN ERROR"},
  };
  std::string script;
  for (const row &r : table) script += std::string("PRINT ") + r.expr + "\n";
  session s = run_basic(script);
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  for (const row &r : table)
    EXPECT_EQ(after(lines, std::string("PRINT ") + r.expr, 1)[0], r.shown) << "PRINT " << r.expr;
}

TEST(basic_session, print_separators_variables_and_functions) {
  struct row { const char *typed, *shown; };
  const row table[] = {
      {"PRINT 1;2;-3", " 1  2 -3 "},
      {"PRINT \"A\",\"B\",3", "A           B            3 "},
      {"PRINT \"AB\";", "AB"},  // the line stays open; OK starts a new one
      {"PRINT", ""},
      {"PRINT \"X=\"5", "X= 5 "},
      {"PRINT TAB(5);\"X\";SPC(3);\"Y\";TAB(2);\"Z\"", "     X   YZ"},
      {"A=5:B0=7:LET Z9=-1:PRINT A;B0;Z9;A*B0", " 5  7 -1  35 "},
      {"SPEED=3:PRINT SP;SPEED", " 3  3 "},  // two characters count
      {"PRINT A0;B;C$;\"|\"", " 0  0 |"},
      {"POKE 12288,65:PRINT PEEK(12288)", " 65 "},
      {"DOKE 12288,-2:PRINT DEEK(12288)", " 65534 "},
      {"R=RND(1):PRINT R>=0 AND R<1;RND(0)=R", "-1 -1 "},
      {"PRINT POS(0);:PRINT POS(0)", " 0  3 "},
      {"A$=\"X\":A$=A$+A$+A$:PRINT A$;LEN(A$)", "XXX 3 "},
      {"DIM Q(2,3):Q(2,3)=6:PRINT Q(2,3)+Q(1,1)", " 6 "},
      {"I=7:PRINT Q(I-5,3);Q(2,I-4)", " 6  6 "},
      {"IF 0 THEN PRINT 1 ELSE PRINT 2", " 2 "},
      {"IF 1 THEN PRINT 1 ELSE PRINT 2", " 1 "},
      // LD HL,12345 : RET, called
      {"POKE 12288,33:DOKE 12289,12345:POKE 12291,201", "OK"},
      {"PRINT USR(12288)", " 12345 "},
      {"? 6*7", " 42 "},
      {"CLEAR:PRINT A;B0;Q(2,3)", " 0  0  0 "},
  };
  std::string script;
  for (const row &r : table) script += std::string(r.typed) + "\n";
  session s = run_basic(script + "PRINT 1,2,3,4,5,6\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  for (const row &r : table) EXPECT_EQ(after(lines, r.typed, 1)[0], r.shown) << r.typed;
  EXPECT_EQ(after(lines, "PRINT \"AB\";", 2), (std::vector<std::string>{"AB", "OK"}));
  // Zones count from column 0 of every line.
  EXPECT_EQ(after(lines, "PRINT 1,2,3,4,5,6", 2),
            (std::vector<std::string>{" 1           2           3           4 ", " 5           6 "}));
}

TEST(basic_session, for_next_gosub_on_and_if) {
  session s = run_basic(
      "100 FOR I=10 TO 1 STEP -3:PRINT I;:NEXT:PRINT\n"
      "110 FOR I=1 TO 2:FOR J=1 TO 3:PRINT I*10+J;\n"
      "115 NEXT J,I:PRINT\n"
      "120 FOR K=0 TO 1 STEP .25:PRINT K;:NEXT K\n"
      "125 PRINT \"AFTER\";K\n"
      "130 FOR K=5 TO 1:PRINT \"ONCE\";K:NEXT\n"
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
      "260 FOR N=0 TO 4:ON N GOSUB 700,710,720\n"
      "265 NEXT:PRINT\n"
      "270 ON 2 GOTO 280,290\n"
      "280 PRINT \"NOT REACHED\"\n"
      "290 END\n"
      "300 PRINT \"NOT REACHED\"\n"
      "500 PRINT \"S1\";:GOSUB 510:PRINT \"S1B\":RETURN\n"
      "510 PRINT \"S2\";:GOSUB 520:RETURN\n"
      "520 FOR L=1 TO 9:PRINT \"S3\":RETURN\n"
      "600 PRINT \"SUB\";N:RETURN\n"
      "700 PRINT \"A\";:RETURN\n"
      "710 PRINT \"B\";:RETURN\n"
      "720 PRINT \"C\";:RETURN\n"
      "RUN\n");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "RUN", 14),
            (std::vector<std::string>{" 10  7  4  1 ", " 11  12  13  21  22  23 ", " 0  .25  .5  .75  1 AFTER 1.25 ",
                                      "ONCE 5 ", "S1S2S3", "S1B", "BACK", "T1", "T2", "SUB 1 ", "SUB 2 ", "Q 4 ",
                                      "ABC", "OK"}));
}

TEST(basic_session, input_prompts_asks_again_and_takes_several_values) {
  session s = run_basic(
      "10 INPUT \"NUMBER\";N\n"
      "20 INPUT A,B\n"
      "30 INPUT A$,C\n"
      "40 INPUT D\n"
      "50 PRINT N*2;A+B;A$;C;D\n"
      "RUN\n"
      "21\n"
      "XYZ\n"
      "3, -4\n"
      "HI THERE\n"
      "10\n"
      "1,2\n");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "RUN", 10),
            (std::vector<std::string>{"NUMBER? 21", "? XYZ", "?REDO FROM START", "? 3, -4", "? HI THERE", "?? 10",
                                      "? 1,2", "?EXTRA IGNORED", " 42 -1 HI THERE 10  1 ", "OK"}));
}

// Programs of the period's kind, with the output they are known to give.
TEST(basic_session, classic_programs_give_their_known_output) {
  struct row { const char *name; std::vector<std::string> program, output; };
  const row table[] = {
      {"primes by a sieve",
       {"10 DIM F(30)", "20 FOR I=2 TO 30", "30 IF F(I) THEN 60", "40 PRINT I;", "45 IF I*I>30 THEN 60",
        "50 FOR J=I*I TO 30 STEP I:F(J)=1:NEXT J", "60 NEXT I"},
       {" 2  3  5  7  11  13  17  19  23  29 "}},
      {"bubble sort on a DIM array",
       {"10 DIM A(7)", "20 FOR I=1 TO 7:READ A(I):NEXT", "30 FOR I=1 TO 6:FOR J=1 TO 7-I",
        "40 IF A(J)<=A(J+1) THEN 50", "45 T=A(J):A(J)=A(J+1):A(J+1)=T", "50 NEXT J,I",
        "60 FOR I=1 TO 7:PRINT A(I);:NEXT", "70 DATA 5,3,9,-1,7,2.5,0"},
       {"-1  0  2.5  3  5  7  9 "}},
      {"string reversal",
       {"10 A$=\"HELLO, WORLD\":B$=\"\"", "20 FOR I=LEN(A$) TO 1 STEP -1", "30 B$=B$+MID$(A$,I,1)",
        "40 NEXT:PRINT B$"},
       {"DLROW ,OLLEH"}},
      {"a DATA table",
       {"10 READ N:FOR I=1 TO N", "20 READ M$,D:PRINT M$;TAB(6);D", "30 NEXT:RESTORE:READ N:PRINT N",
        "40 DATA 3,JAN,31,FEB,28", "50 DATA \"MAR, 3\",31"},
       {"JAN    31 ", "FEB    28 ", "MAR, 3 31 ", " 3 "}},
      {"DATA ends at a colon",
       {"10 READ A$,B$:PRINT A$;\"|\";B$", "20 DATA X:PRINT \"Y\":DATA Z"}, {"X|Z", "Y"}},
      {"a trig table",
       {"10 FOR D=0 TO 90 STEP 30", "20 R=D*3.14159265/180", "30 S=INT(SIN(R)*1000+.5)/1000",
        "40 C=INT(COS(R)*1000+.5)/1000", "50 PRINT D;TAB(6);S;TAB(14);C:NEXT"},
       {" 0     0       1 ", " 30    .5      .866 ", " 60    .866    .5 ", " 90    1       0 "}},
      {"DEF FN",
       {"10 DEF FNA(X)=X*X+1", "20 DEF FNB(X)=FNA(X)*2", "30 X=5", "40 PRINT FNA(3);FNB(2);X"},
       {" 10  10  5 "}},
      {"strings built in a loop, collected",
       {"10 CLEAR 50:FOR I=1 TO 300", "20 A$=STR$(I)+\"ABCDEFGHIJ\"", "30 NEXT:PRINT A$;FRE(\"\")"},
       {" 300ABCDEFGHIJ 33 "}},
      {"strings of an array kept through collections while new variables move it",
       {"10 CLEAR 60:DIM A$(3)", "20 FOR I=0 TO 3:A$(I)=\"AB\"+STR$(I):NEXT",
        "30 Q=1:FOR I=1 TO 20:B$=STR$(I)+\"X\":NEXT", "40 PRINT A$(0);A$(3);B$;FRE(\"\")"},
       {"AB 0AB 3 20X 25 "}},
  };
  for (const row &r : table) {
    std::string script = "NEW\n";
    for (const auto &l : r.program) script += l + "\n";
    session s = run_basic(script + "RUN\n");
    expect_halted(s);
    auto lines = lines_of(s.transcript);
    std::vector<std::string> want = r.output;
    want.push_back("OK");
    EXPECT_EQ(after(lines, "RUN", want.size()), want) << r.name << "\n" << s.transcript;
  }
}

// CONT goes on after STOP, also after a direct line and a typing error in
// one, and only once.
TEST(basic_session, cont_goes_on_after_stop) {
  session s = run_basic("10 PRINT \"A\"\n20 STOP\n30 PRINT \"B\"\nRUN\nPRINT \"DIRECT\"\nPRINT (\nCONT\nCONT\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "RUN", 3), (std::vector<std::string>{"A", "BREAK IN 20", "OK"}));
  EXPECT_EQ(after(lines, "CONT", 4), (std::vector<std::string>{"B", "OK", "CONT", "?CN ERROR"}));
}

// An empty answer to INPUT stops the program as a break does; CONT asks again.
TEST(basic_session, empty_input_breaks_and_cont_asks_again) {
  session s = run_basic("10 INPUT A:PRINT A*2\nRUN\n\nCONT\n21\n");
  expect_halted(s);
  EXPECT_EQ(after(lines_of(s.transcript), "RUN", 6),
            (std::vector<std::string>{"? ", "BREAK IN 10", "OK", "CONT", "? 21", " 42 "}));
}

// Each error once, in a program (the message names the line) and the program
// is still there afterwards.
TEST(basic_session, errors_name_the_line_and_keep_the_program) {
  struct row { const char *line, *message; };
  const row table[] = {
      {"10 NEXT I", "?NF ERROR IN 10"},
      {"11 PRINT 1+", "?SN ERROR IN 11"},
      {"12 RETURN", "?RG ERROR IN 12"},
      {"13 READ A", "?OD ERROR IN 13"},
      {"14 PRINT CHR$(-1)", "?FC ERROR IN 14"},
      {"15 X=1E30:X=X*X", "?OV ERROR IN 15"},
      {"16 GOSUB 16", "?OM ERROR IN 16"},
      {"17 DIM A(20000)", "?OM ERROR IN 17"},
      {"18 GOTO 99", "?UL ERROR IN 18"},
      {"19 DIM A(3):A(4)=1", "?BS ERROR IN 19"},
      {"20 DIM A(2):A(1,1)=1", "?BS ERROR IN 20"},
      {"21 DIM A(3):DIM A(3)", "?DD ERROR IN 21"},
      {"22 PRINT 5/(2-2):PRINT \"NOT RUN\"", "?/0 ERROR IN 22"},
      {"23 A=\"X\"", "?TM ERROR IN 23"},
      {"25 A$=\"X\":FOR I=1 TO 9:A$=A$+A$:NEXT", "?LS ERROR IN 25"},
      {"26 PRINT\"\"+(\"\"+(\"\"+(\"\"+(\"\"+\"\"))))", "?ST ERROR IN 26"},
      {"27 CONT", "?CN ERROR IN 27"},
      {"28 PRINT FNZ(1)", "?UF ERROR IN 28"},
      {"29 GOTO 10+5", "?SN ERROR IN 29"},
      {"30 DATA 1X:READ A", "?SN ERROR IN 30"},
      {"31 CLEAR 5:A$=STR$(123456)", "?OS ERROR IN 31"},  // (the space stays small)
      {"32 STOP", "BREAK IN 32"},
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
TEST(basic_session, errors_in_direct_mode) {
  struct row { const char *typed, *message; };
  const row table[] = {
      {"PRINT (1", "?SN ERROR"},
      {"65530 PRINT", "?SN ERROR"},
      {"0 PRINT", "?SN ERROR"},
      {"LIST A", "?SN ERROR"},
      {"RUN 10,20", "?SN ERROR"},
      {"GOTO 1000", "?UL ERROR"},
      {"PRINT ((((((((((((((((((((1))))))))))))))))))))", "?OM ERROR"},
      {"PRINT ASC(\"\")", "?FC ERROR"},
      {"INPUT A", "?ID ERROR"},
      {"DEF FNA(X)=X", "?ID ERROR"},
      {"CONT", "?CN ERROR"},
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

// Lines as the period's listings type them, each in a session of its own:
// the script, the line it is echoed as, and what follows that line.
// Spaces inside names, numbers and line numbers are passed over (keywords
// still fold where they stand); an empty DATA or INPUT item is 0 or "";
// a typed line too long for the editor is refused and the program kept.
TEST(basic_session, lines_typed_as_the_period_typed_them) {
  struct row { std::string script, echo; std::vector<std::string> shown; };
  const std::string too_long = "20 REM " + std::string(130, 'X');
  const row table[] = {
      {"LET X (2)=7:PRINT X(2)\n", "LET X (2)=7:PRINT X(2)", {" 7 ", "OK"}},
      {"DIM X (3):X(3)=5:PRINT X(3)\n", "DIM X (3):X(3)=5:PRINT X(3)", {" 5 ", "OK"}},
      {"A B=5:PRINT AB\n", "A B=5:PRINT AB", {" 5 ", "OK"}},
      {"A=1 2:PRINT A\n", "A=1 2:PRINT A", {" 12 ", "OK"}},
      {"X(1)=3:X=9:PRINT X (1)\n", "X(1)=3:X=9:PRINT X (1)", {" 3 ", "OK"}},
      {"PRINT 1 .5;2 E2;VAL(\"2 5\")\n", "PRINT 1 .5;2 E2;VAL(\"2 5\")", {" 1.5  200  25 ", "OK"}},
      {"10 DEF FNA (X)=X*2\n20 PRINT FN A (4)\nRUN\n", "RUN", {" 8 ", "OK"}},
      {"10 GOSUB 1 00\n20 END\n100 PRINT \"SUB\":RETURN\nRUN\n", "RUN", {"SUB", "OK"}},
      {"1 0 PRINT \"TEN\"\nLIST\n", "LIST", {"10 PRINT \"TEN\"", "OK"}},
      {"10 DATA ,5,,X,\n20 READ A,B,C$,D$,E:PRINT A;B;C$;\"|\";D$;E\nRUN\n", "RUN", {" 0  5 |X 0 ", "OK"}},
      {"10 INPUT A,B,C:PRINT A;B;C\nRUN\n,5,\n", "? ,5,", {" 0  5  0 ", "OK"}},
      {"10 PRINT 1\n" + too_long + "\nLIST\n", too_long, {"?LL ERROR", "OK", "LIST", "10 PRINT 1", "OK"}},
  };
  for (const row &r : table) {
    session s = run_basic(r.script);
    expect_halted(s);
    EXPECT_EQ(after(lines_of(s.transcript), r.echo, r.shown.size()), r.shown) << r.script << "\n" << s.transcript;
  }
}

// What must stay as it was beside the cases above: keywords with spaces
// around them fold, a number ends at a keyword, and a line of the full 120
// characters is still taken.
TEST(basic_session, keywords_and_a_full_line_read_as_before) {
  const std::string longest = "20 REM " + std::string(113, 'X');
  session s = run_basic("10 FOR I = 1 TO 3 STEP 1:PRINT I;:NEXT I\n" + longest + "\nLIST\nRUN\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "LIST", 3),
            (std::vector<std::string>{"10 FOR I = 1 TO 3 STEP 1:PRINT I;:NEXT I", longest, "OK"}));
  EXPECT_EQ(after(lines, "RUN", 2), (std::vector<std::string>{" 1  2  3 ", "OK"}));
}

// The longest line the editor takes is 122 characters typed at BASIC's
// prompt (the start of an empty row) and 120 after INPUT's "? "; one more
// is ?LL, and the program stays as it was.
TEST(basic_session, the_longest_typed_line_and_answer) {
  const std::string longest = "20 REM " + std::string(115, 'X');
  const std::string one_more = "30 REM " + std::string(116, 'X');
  session s = run_basic("10 INPUT A$:PRINT LEN(A$)\n" + longest + "\n" + one_more + "\nLIST\nRUN\n" +
                        std::string(120, 'Y') + "\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  ASSERT_EQ(longest.size(), 122u);
  EXPECT_EQ(after(lines, one_more, 2), (std::vector<std::string>{"?LL ERROR", "OK"})) << s.transcript;
  EXPECT_EQ(after(lines, "LIST", 3), (std::vector<std::string>{"10 INPUT A$:PRINT LEN(A$)", longest, "OK"}));
  EXPECT_EQ(after(lines, "? " + std::string(120, 'Y'), 2), (std::vector<std::string>{" 120 ", "OK"}));
}

// A control character typed into a string (Ctrl+G gives BEL) is stored with
// the line: the screen shows it as a symbol, so the line read back from the
// screen holds it, and LIST and PRINT send it on. A 00 byte shows nothing
// and is not taken.
TEST(basic_session, control_characters_typed_into_a_line_are_kept) {
  struct row { char code; bool kept; };
  const row table[] = {{0x01, true}, {0x07, true}, {0x1b, true}, {0x1f, true}, {0x00, false}};
  std::string script;
  for (const row &r : table) script += std::string("NEW\n10 PRINT \"A") + r.code + "B\"\nLIST\nRUN\n";
  session s = run_basic(script);
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  size_t from = 0;
  for (const row &r : table) {
    std::string text = r.kept ? std::string("A") + r.code + "B" : "AB";
    auto it = std::find(lines.begin() + from, lines.end(), "LIST");
    ASSERT_NE(it, lines.end()) << s.transcript;
    from = it - lines.begin();
    EXPECT_EQ(after(lines, "LIST", 5, from),
              (std::vector<std::string>{"10 PRINT \"" + text + "\"", "OK", "RUN", text, "OK"}))
        << "code " << int(r.code);
    from++;
  }
}

// Return on a line changed on the screen leaves the row below as it is, so
// the next listed line can be changed in turn: here each is copied under a
// new number typed over its first digit. (The script's 13 and 14 bytes are
// the codes of the arrow keys up and down; a script may hold a few.)
TEST(basic_session, listed_lines_edited_one_after_the_other) {
  session s = run_basic("1 PRINT 1\n2 PRINT 2\n3 PRINT 3\nLIST\n"
                        "\x13\x13\x13\x13" "4\n"  // line 1 as line 4, then at once line 2 below it
                        "5\n"
                        "\x14\x14LIST\nRUN\n");   // past OK to the empty row
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "\x14\x14LIST", 6),
            (std::vector<std::string>{"1 PRINT 1", "2 PRINT 2", "3 PRINT 3", "4 PRINT 1", "5 PRINT 2", "OK"}))
      << s.transcript;
  EXPECT_EQ(after(lines, "RUN", 6), (std::vector<std::string>{" 1 ", " 2 ", " 3 ", " 1 ", " 2 ", "OK"}));
}

// The program is saved as text between marker lines in "serialout.txt"; that
// part of the file, typed junk before it included, loads it back.
TEST(basic_session, csave_then_cload_round_trip) {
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
  EXPECT_EQ(after(back, "RUN", 2), (std::vector<std::string>{" 1  4  9  DONE", "OK"}));
}

// Serial input that ends before the end marker (the monitor then waits for
// the keyboard, so the run is stopped after a while).
TEST(basic_session, cload_reports_input_that_ends_early) {
  session s = run_basic("10 PRINT\nCLOAD\n%OSTREL-BASIC\n20 PRINT\n", "", 3000);
  auto lines = lines_of(s.transcript);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(after(lines, "CLOAD", 2), (std::vector<std::string>{"?LD ERROR", "OK"}));
}

TEST(basic_session, warm_start_keeps_the_program_cold_start_clears_it) {
  session s = run_basic("10 PRINT \"KEPT\"\nX=USR(&E003)\nLIST\nX=USR(&E000)\nLIST\n");
  expect_halted(s);
  auto lines = lines_of(s.transcript);
  EXPECT_EQ(after(lines, "X=USR(&E003)", 3), (std::vector<std::string>{"OK", "LIST", "10 PRINT \"KEPT\""}));
  EXPECT_EQ(after(lines, "X=USR(&E000)", 5),
            (std::vector<std::string>{"OSTREL BASIC", "50918 BYTES FREE", "OK", "LIST", "OK"}));
}

}  // namespace
