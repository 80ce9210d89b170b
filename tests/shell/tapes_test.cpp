// Recordings kept as tapes, and the serial input checked as text, through
// the real binary run headless: a W or a CSAVE lands in a file of its own in
// "tapes/" that R or CLOAD reads back after the emulator has been started
// again; names never clash; input that is not text is refused; a script
// ending in HALT ends the program.
#include "images.h"
#include "process.h"
#include "session.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>

namespace {

void put_roms(const std::string &dir) { put_images(dir, built_monitor(), built_basic()); }

// Runs the script in dir with the built monitor and BASIC; the HALT at its
// end must end the program.
session_run run_script(const std::string &dir, const std::string &script) {
  session_setup setup;
  setup.with_basic = true;
  session_run s = run_session_script_in(dir, script, setup);
  EXPECT_FALSE(s.result.timed_out) << "the run did not end by itself at its HALT: " << s.result.err;
  EXPECT_EQ(s.result.exit_status, 0) << s.result.err;
  return s;
}

// The lines of the transcript after the line `echo`, up to (not with) the next line starting with `stop`.
std::vector<std::string> lines_after(const std::string &transcript, const std::string &echo, const std::string &stop) {
  std::vector<std::string> all = lines_of(transcript), out;
  auto at = std::find(all.begin(), all.end(), echo);
  if (at == all.end()) return {"(no line \"" + echo + "\")"};
  for (++at; at != all.end() && at->rfind(stop, 0) != 0; ++at) out.push_back(*at);
  return out;
}

// A tape's name: "YYYYMMDD-HHMMSS-", the count in its second (`count`, or
// any of two digits or more if empty), "-", then `rest`.
bool tape_named(const std::string &name, const std::string &count, const std::string &rest) {
  auto digits = [&](size_t from, size_t n) {
    if (from + n > name.size()) return false;
    for (size_t i = from; i < from + n; i++)
      if (!isdigit((unsigned char)name[i])) return false;
    return true;
  };
  if (!digits(0, 8) || name[8] != '-' || !digits(9, 6) || name[15] != '-') return false;
  size_t at = 16, n = 0;
  while (digits(at + n, 1)) n++;
  if (n < 2 || (!count.empty() && name.substr(at, n) != count)) return false;
  return name.substr(at + n) == "-" + rest;
}

// W of a memory range, the emulator quit and started again in the same
// folder: R of the tape file, exactly as it was written, gives the same bytes.
TEST(tapes, w_tape_reads_back_the_same_bytes) {
  temp_folder folder;
  const std::string &dir = folder.path;
  std::string bytes;
  for (int i = 0; i < 20; i++) {
    char b[8];
    snprintf(b, sizeof b, "%s%02X", i ? " " : "", (i * 0x37 + 0x1B) & 0xFF);
    bytes += b;
  }
  std::string first = run_script(dir, "M 1000\n" + bytes + "\n.\nW 1000 1014\nT 1000 1017\n" + monitor_halt_tail).transcript;
  std::vector<std::string> tapes = names_in(dir + "/tapes");
  ASSERT_EQ(tapes.size(), 1u) << first;
  EXPECT_TRUE(tape_named(tapes[0], "01", "W-1000-1018.nas")) << tapes[0];
  // The records alone: not the script's echo around them.
  std::string tape = read_file(dir + "/tapes/" + tapes[0]);
  std::vector<std::string> records = lines_after(first, "> W 1000 1014", ">");
  std::string wanted;
  for (const std::string &line : records) wanted += line + "\n";
  EXPECT_EQ(tape, wanted);
  EXPECT_EQ(records.size(), 4u) << first;
  EXPECT_EQ(records.back(), ".");

  std::string second = run_script(dir, "R\n" + tape + "T 1000 1017\n" + monitor_halt_tail).transcript;
  EXPECT_EQ(lines_after(second, "> T 1000 1017", ">"), lines_after(first, "> T 1000 1017", ">")) << second;
  // Reading a tape records nothing: the tape is still the only one.
  EXPECT_EQ(names_in(dir + "/tapes"), tapes);
}

// CSAVE, quit, start again: CLOAD of the tape file and RUN give the same output.
TEST(tapes, csave_tape_cloads_and_runs_the_same) {
  temp_folder folder;
  const std::string &dir = folder.path;
  const std::string program = "10 FOR I=1 TO 4\n20 PRINT I*I;\n30 NEXT\n40 PRINT \"DONE\"\n";
  std::string first = run_script(dir, "J\n" + program + "RUN\nCSAVE\n" + basic_halt_tail).transcript;
  std::vector<std::string> tapes = names_in(dir + "/tapes");
  ASSERT_EQ(tapes.size(), 1u) << first;
  EXPECT_TRUE(tape_named(tapes[0], "01", "BASIC.bas")) << tapes[0];
  std::string tape = read_file(dir + "/tapes/" + tapes[0]);
  EXPECT_EQ(tape, "%OSTREL-BASIC\n" + program + "%END\n");

  std::string second = run_script(dir, "J\nCLOAD\n" + tape + "RUN\n" + basic_halt_tail).transcript;
  std::vector<std::string> ran = lines_after(first, "RUN", "OK");
  EXPECT_EQ(ran, std::vector<std::string>({" 1  4  9  16 DONE"})) << first;
  EXPECT_EQ(lines_after(second, "RUN", "OK"), ran) << second;
  EXPECT_EQ(names_in(dir + "/tapes"), tapes);

  // The tape typed at BASIC's prompt without CLOAD: its lines echoed among
  // the errors are no tape.
  EXPECT_NE(run_script(dir, "J\n" + tape + basic_halt_tail).transcript.find("\n%OSTREL-BASIC\n"), std::string::npos);
  EXPECT_EQ(names_in(dir + "/tapes"), tapes);
}

// Several saves in one script session: a file each, in the order they were
// made, each holding its own tape and nothing of the session between them.
TEST(tapes, each_save_of_a_session_is_a_tape_of_its_own) {
  temp_folder folder;
  const std::string &dir = folder.path;
  std::string t = run_script(dir, "M 1000\n01 02 03\n.\nW 1000 1001\nJ\n10 PRINT 1\nCSAVE\n20 PRINT 2\nCSAVE\nMONITOR\n"
                              "M 1000\n09 0A 0B 0C 0D 0E 0F 10\n.\nW 1000 1003\n" + monitor_halt_tail).transcript;
  std::vector<std::string> tapes = names_in(dir + "/tapes");
  ASSERT_EQ(tapes.size(), 4u) << t;
  const char *kinds[] = {"W-1000-1008.nas", "BASIC.bas", "BASIC.bas", "W-1000-1008.nas"};
  for (int i = 0; i < 4; i++) {
    EXPECT_TRUE(tape_named(tapes[i], "", kinds[i]))
        << tapes[i];
  }
  EXPECT_EQ(read_file(dir + "/tapes/" + tapes[0]), "1000 01 02 03 00 00 00 00 00 16\n.\n");
  EXPECT_EQ(read_file(dir + "/tapes/" + tapes[1]), "%OSTREL-BASIC\n10 PRINT 1\n%END\n");
  EXPECT_EQ(read_file(dir + "/tapes/" + tapes[2]), "%OSTREL-BASIC\n10 PRINT 1\n20 PRINT 2\n%END\n");
  EXPECT_EQ(read_file(dir + "/tapes/" + tapes[3]), "1000 09 0A 0B 0C 0D 0E 0F 10 74\n.\n");
}

// The file name of a recording that ends at `t`, counted `n` in its second.
std::string name_at(time_t t, int n, const std::string &rest) {
  struct tm local;
  localtime_r(&t, &local);
  char stamp[64];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  char count[16];
  snprintf(count, sizeof count, "-%02d-", n);
  return stamp + std::string(count) + rest;
}

// A program's own recordings (LED on, bytes, LED off), two within
// microseconds and an LED pulse with nothing sent between them: a file each
// for the two, none for the pulse, and no file there before is touched or
// written through, whatever its name.
TEST(tapes, recordings_never_overwrite_and_each_has_a_name_of_its_own) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, records_a_pulse_then_b);
  ASSERT_EQ(mkdir((dir + "/tapes").c_str(), 0755), 0);
  // The names this run could pick in the next seconds are taken: files, and a
  // symlink to a file outside that must stay untouched.
  time_t now = time(nullptr);
  std::vector<std::string> before;
  for (time_t t = now; t < now + 8; t++) {
    write_file(dir + "/tapes/" + name_at(t, 1, "serial.raw"), "old");
    ASSERT_EQ(symlink("../outside", (dir + "/tapes/" + name_at(t, 2, "serial.raw")).c_str()), 0);
  }
  before = names_in(dir + "/tapes");
  run_options o;
  o.dir = dir;
  run_result r = run_program({ostrel_binary()}, o);
  EXPECT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_FALSE(file_exists(dir + "/outside")) << "written through a symlink";
  std::vector<std::string> made;
  for (const std::string &name : names_in(dir + "/tapes"))
    if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
  ASSERT_EQ(made.size(), 2u) << r.err;
  EXPECT_EQ(read_file(dir + "/tapes/" + made[0]), "A");
  EXPECT_EQ(read_file(dir + "/tapes/" + made[1]), "B\n");
  for (const std::string &name : made)
    EXPECT_TRUE(tape_named(name, "", "serial.raw")) << name;
  for (time_t t = now; t < now + 8; t++) EXPECT_EQ(read_file(dir + "/tapes/" + name_at(t, 1, "serial.raw")), "old");
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "AB\n");
}

// A session that saves nothing leaves no tape: in script mode the LED is on
// all the time, but the monitor talking with its script is no recording.
TEST(tapes, a_script_that_saves_nothing_leaves_none) {
  temp_folder folder;
  const std::string &dir = folder.path;
  std::string t = run_script(dir, "M 1000\n41 42\n.\nT 1000 1008\nJ\nPRINT 6*7\nMONITOR\n" + monitor_halt_tail).transcript;
  EXPECT_EQ(names_in(dir + "/tapes"), std::vector<std::string>()) << t;
}

// "tapes" a symlink to another folder: nothing is written there, the
// failure is said once for two recordings, and the machine runs on to its
// HALT with "serialout.txt" whole.
TEST(tapes, a_symlinked_folder_is_not_written_through) {
  temp_folder folder, elsewhere;
  const std::string &dir = folder.path;
  put_images(dir, records_a_pulse_then_b);
  ASSERT_EQ(symlink(elsewhere.path.c_str(), (dir + "/tapes").c_str()), 0);
  run_options o;
  o.dir = dir;
  run_result r = run_program({ostrel_binary()}, o);
  EXPECT_FALSE(r.timed_out) << r.err;
  EXPECT_EQ(r.exit_status, 0) << r.err;
  ASSERT_TRUE(file_exists(elsewhere.path));
  EXPECT_EQ(names_in(elsewhere.path), std::vector<std::string>()) << "written through the symlink";
  const std::string said = "Error writing tapes: a symbolic link, not a folder\n"
                           "The machine runs on; that recording is only in serialout.txt.\n";
  EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
  size_t first = r.err.find("Error writing");
  EXPECT_EQ(r.err.find("Error writing", first + 1), std::string::npos) << "said more than once: " << r.err;
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "AB\n");
}

// Serial input that is not text is refused as a script with one message:
// a file at start (the start fails, the last transcript kept), a stream as
// it arrives (nothing of it reaches the monitor, which runs on at the
// keyboard). Text with a control byte or two in it is still a script.
std::string binary_bytes() {
  std::string b("\x7f" "ELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00>\x00\x01\x00\x00\x00\x10\n", 25);
  for (int i = 0; i < 2000; i++) b += char((i * 37 + 11) & 0xFF);
  return b;
}

TEST(serial_input, a_binary_file_is_refused_at_start) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_roms(dir);
  write_file(dir + "/serialout.txt", previous);
  write_file(dir + "/prog.bin", binary_bytes());
  run_options o;
  o.dir = dir;
  run_result r = run_program({ostrel_binary(), "-i", "prog.bin"}, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, "prog.bin is not a script: it is not text.\n"
                   "Serial input (-i) is read as lines of text: monitor commands, or a tape from W or CSAVE.\n");
  EXPECT_EQ(read_file(dir + "/serialout.txt"), previous);
}

TEST(serial_input, a_binary_stream_is_refused_as_it_arrives) {
  temp_folder folder;
  const std::string &dir = folder.path;
  put_roms(dir);
  write_file(dir + "/prog.bin", binary_bytes());
  run_options o;
  o.dir = dir;
  running_program p = start_program({"/bin/bash", "-c", "exec \"$0\" -i <(cat prog.bin)", ostrel_binary()}, o);
  const std::string said = "is not a script: it is not text.\n"
                           "Serial input (-i) is read as lines of text: monitor commands, or a tape from W or CSAVE.\n"
                           "The serial input ends here; the machine runs on.\n";
  comes_true([&] { return stderr_so_far(p).find(said) != std::string::npos; });
  pause_ms(300);
  EXPECT_FALSE(wait_for_exit(p, 0)) << "the machine should run on";
  run_result r = stop_program(p, SIGTERM, 5000);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  size_t at = r.err.find(said);
  EXPECT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said more than once: " << r.err;
  // The monitor's prompt, and not a byte of the stream.
  EXPECT_EQ(read_file(dir + "/serialout.txt"), "> ");
}

TEST(serial_input, text_with_a_control_byte_is_still_a_script) {
  temp_folder folder;
  const std::string &dir = folder.path;
  std::string t = run_script(dir, "J\n10 PRINT \"\x07\"\nPRINT 6*7\n" + basic_halt_tail).transcript;
  EXPECT_NE(t.find("\n 42 \n"), std::string::npos) << t;
}

// A headless script that ends in HALT ends the program by itself, status 0,
// after the notice, with its transcript whole.
TEST(halt, a_headless_script_ends_by_itself_with_its_transcript_complete) {
  temp_folder folder;
  const std::string &dir = folder.path;
  session_run s = run_script(dir, "M 1000\n41 42\n.\nT 1000 1008\n" + monitor_halt_tail);
  EXPECT_EQ(s.result.term_signal, 0);
  EXPECT_EQ(s.result.err, "HALT at 1F00: the processor has stopped\n");
  const std::string &t = s.transcript;
  EXPECT_EQ(t.rfind("> M 1000\n", 0), 0u) << t;
  EXPECT_NE(t.find("\n> T 1000 1008\n1000 41 42 00 00 00 00 00 00\n1008 00 00 00 00 00 00 00 00\n"),
            std::string::npos) << t;
  const std::string end = "> M 1F00\n1F00 00 76\n1F01 00 .\n> E 1F00\n";
  EXPECT_EQ(t.substr(t.size() - std::min(t.size(), end.size())), end) << t;
}

}  // namespace
