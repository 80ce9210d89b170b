// Bad input to the real binary, headless: each gets a clear answer and a
// defined exit status, and nothing crashes, hangs or writes where it should not.
// (Missing images, a missing -i file, an unknown option and options without
// their argument are rows of the start-up table; an unwritable "screendump"
// is tested with the keyboard.)
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>

static const char loop_record[] = "0000 18 FE 00 00 00 00 00 00\n";  // JR $

struct bad_input_case {
  const char *name;
  std::function<void(const std::string &dir)> prepare;  // files and folders to put in place
  std::vector<std::string> args;
  int status;                     // 0: the program runs on until stopped
  std::function<void(const std::string &err)> check_err;
};

static auto err_is(std::string want) {
  return [want](const std::string &err) { EXPECT_EQ(err, want); };
}

class bad_input : public ::testing::TestWithParam<bad_input_case> {};

TEST_P(bad_input, is_answered) {
  const bad_input_case &c = GetParam();
  temp_folder folder;
  const std::string &dir = folder.path;
  put_images(dir, loop_record);
  c.prepare(dir);
  std::vector<std::string> argv = {ostrel_binary()};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  run_options o;
  o.dir = dir;
  o.stop = c.status == 0 ? stop_after_ms : stop_on_exit;
  o.timeout_ms = c.status == 0 ? 1500 : 20000;
  run_result r = run_program(argv, o);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, c.status);
  c.check_err(r.err);
}

static std::string big_image(int records) {
  std::string text;
  char line[64];
  for (int i = 0; i < records; i++) {
    // every record lands above the monitor, so the loop at 0 keeps running
    snprintf(line, sizeof line, "%04X 01 02 03 04 05 06 07 08 00\n", 0x1000 + (i * 8) % 0xC000);
    text += line;
  }
  return text;
}

static std::string garbage() {
  std::string bytes;
  for (int i = 0; i < 65536; i++) bytes += char((i * 7919) >> 3 ^ i);
  return bytes;
}

static const std::string long_name(5000, 'a');

INSTANTIATE_TEST_SUITE_P(shell, bad_input, ::testing::Values(
    bad_input_case{"folder_as_image", [](auto &d) { mkdir((d + "/rom.nal").c_str(), 0755); },
                   {"rom.nal"}, 1, err_is("Error opening rom.nal\n")},
    bad_input_case{"folder_as_serial_input", [](auto &d) { mkdir((d + "/tape").c_str(), 0755); },
                   {"-i", "tape"}, 1, err_is("Error opening tape\n")},
    bad_input_case{"unreadable_path", [](auto &d) { write_file(d + "/plain", ""); },
                   {"plain/rom.nal"}, 1, err_is("Error opening plain/rom.nal\n")},
    bad_input_case{"binary_garbage_as_image", [](auto &d) { write_file(d + "/junk.nal", garbage()); },
                   {"junk.nal"}, 0, err_is("")},
    bad_input_case{"very_large_image", [](auto &d) { write_file(d + "/big.nal", big_image(400000)); },
                   {"-v", "big.nal"}, 0,
                   [](const std::string &err) {
                     EXPECT_NE(err.find("Loading big.nal\nSuccessfully loaded 3200000 bytes\n"), std::string::npos) << err;
                   }},
    bad_input_case{"very_long_path", [](auto &) {}, {long_name}, 1,
                   [](const std::string &err) {
                     // cut to the 4095 characters the message buffer holds, then the line end
                     EXPECT_EQ(err, ("Error opening " + long_name).substr(0, 4095) + "\n");
                   }},
    bad_input_case{"blob_not_writable",
                   [](auto &d) {
                     std::string rom;
                     rom += loop_record;
                     for (int a = 8; a < 2048; a += 8) {
                       char line[40];
                       snprintf(line, sizeof line, "%04X 00 00 00 00 00 00 00 00\n", a);
                       rom += line;
                     }
                     write_file(d + "/nassys3.nal", rom);
                     mkdir((d + "/blob").c_str(), 0755);
                   },
                   {}, 0, err_is("Error writing blob\n")}),
    [](const auto &info) { return std::string(info.param.name); });
