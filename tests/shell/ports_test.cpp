// Ports 0, 1 and 2: keyboard row counter, tape LED and the serial files.
#include "machine_state.h"

#include <fcntl.h>

#include <vector>

struct edge_case {
  const char *name;
  uint8_t keyp_before;
  std::vector<uint8_t> writes;  // to port 0, in order
  uint8_t keyp_after;
};

class port0_edges : public machine_test, public ::testing::WithParamInterface<edge_case> {};

TEST_P(port0_edges, move_the_row_counter) {
  const edge_case &c = GetParam();
  keyp = c.keyp_before;
  for (uint8_t v : c.writes) out(0, v);
  EXPECT_EQ(keyp, c.keyp_after);
  EXPECT_EQ(port0, c.writes.back());
}

static std::vector<uint8_t> pulses(int n) {
  std::vector<uint8_t> w;
  for (int i = 0; i < n; i++) w.insert(w.end(), {0x01, 0x00});
  return w;
}

INSTANTIATE_TEST_SUITE_P(ports, port0_edges, ::testing::Values(
    edge_case{"bit1_falls_resets", 5, {0x02, 0x00}, 0},
    edge_case{"bit0_falls_advances", 0, {0x01, 0x00}, 1},
    edge_case{"nine_pulses_reach_9", 0, pulses(9), 9},
    edge_case{"stops_at_9", 0, pulses(12), 9},
    edge_case{"from_8_to_9", 8, {0x01, 0x00}, 9},
    edge_case{"both_fall_gives_0", 4, {0x03, 0x00}, 0},
    edge_case{"rising_edge_nothing", 3, {0x00, 0x01}, 3},
    edge_case{"bit1_rises_bit0_held", 3, {0x01, 0x03}, 3},
    edge_case{"only_bit1_falls", 3, {0x03, 0x01}, 0},
    edge_case{"only_bit0_falls", 3, {0x03, 0x02}, 4},
    edge_case{"other_bits_ignored", 3, {0xFC, 0x00}, 3},
    edge_case{"led_off_clocks_too", 3, {0x11, 0x00}, 4}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, tape_led_is_bit_4) {
  out(0, 0x10);
  EXPECT_EQ(tape_led, 1);
  out(0, 0xEF);
  EXPECT_EQ(tape_led, 0);
}

TEST_F(machine_test, port0_reads_the_selected_row_active_low) {
  for (keyp = 0; keyp <= 9; keyp++) EXPECT_EQ(in(0), 0xFF) << "row " << int(keyp);
  keym[4] = 0x10;
  keym[8] = 0x42;
  keyp = 4;
  EXPECT_EQ(in(0), 0xEF);
  keyp = 8;
  EXPECT_EQ(in(0), 0xBD);
}

// One step of a serial session: 'L' sets the LED (v 1 on, 0 off) through port
// 0, '1' and '2' read ports 1 and 2 and expect v.
struct serial_step { char op; int v; };

struct serial_case {
  const char *name;
  const char *input;  // the -i file's bytes, or null for no -i
  std::vector<serial_step> steps;
};

class serial_input : public machine_test, public ::testing::WithParamInterface<serial_case> {};

TEST_P(serial_input, flows_while_the_led_is_on) {
  const serial_case &c = GetParam();
  if (c.input) {
    write_file("in.txt", c.input);
    serial_in = fopen("in.txt", "r");
    ASSERT_NE(serial_in, nullptr);
    serial_input_available = !feof(serial_in);
  }
  int i = 0;
  for (const serial_step &s : c.steps) {
    SCOPED_TRACE("step " + std::to_string(i++));
    if (s.op == 'L') {
      out(0, s.v ? 0x10 : 0x00);
    } else {
      EXPECT_EQ(in(s.op - '0'), s.v);
    }
  }
  if (serial_in) fclose(serial_in);
}

INSTANTIATE_TEST_SUITE_P(ports, serial_input, ::testing::Values(
    serial_case{"no_input_file", nullptr,
                {{'2', 0x40}, {'1', 0x00}, {'L', 1}, {'2', 0x40}, {'1', 0x00}, {'L', 0}, {'2', 0x40}}},
    serial_case{"two_bytes", "A\n",
                {{'L', 1}, {'2', 0xC0}, {'1', 0x41}, {'2', 0xC0}, {'1', 0x0A}, {'2', 0xC0},
                 {'1', 0xFF}, {'2', 0x40}, {'1', 0x00}, {'1', 0x00}}},
    // A last line without its line end gets one, so a script's last line runs.
    serial_case{"last_line_end_supplied", "AB",
                {{'L', 1}, {'1', 0x41}, {'1', 0x42}, {'2', 0xC0}, {'1', 0x0A}, {'2', 0xC0}, {'1', 0xFF},
                 {'2', 0x40}}},
    serial_case{"carriage_return_ends_a_line", "A\r", {{'L', 1}, {'1', 0x41}, {'1', 0x0D}, {'1', 0xFF}}},
    serial_case{"empty_file", "", {{'L', 1}, {'2', 0xC0}, {'1', 0xFF}, {'2', 0x40}, {'1', 0x00}}},
    serial_case{"led_off_then_on_again", "A\n",
                {{'1', 0x00}, {'2', 0x40}, {'L', 1}, {'1', 0x41}, {'L', 0}, {'2', 0x40}, {'1', 0x00},
                 {'L', 1}, {'2', 0xC0}, {'1', 0x0A}, {'1', 0xFF}, {'2', 0x40}}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(machine_test, port1_output_goes_to_serial_out) {
  serial_out_fd = open("serialout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(serial_out_fd, 0);
  for (uint8_t v : {0x48, 0x00, 0x0A, 0xFF}) out(1, v);
  serial_flush();
  close(serial_out_fd);
  serial_out_fd = -1;
  EXPECT_EQ(read_file("serialout.txt"), std::string("H\0\n\xFF", 4));
}

// The drive LED going off ends a tape: every edge puts what was sent on disk
// at once, the brief off-and-on pulse that ends a W or a CSAVE in script
// mode too, so that a kill right after it loses nothing. Nothing else here
// writes (the 200 ms timer is the event loop's).
TEST_F(machine_test, each_led_off_edge_puts_the_output_on_disk) {
  serial_out_fd = open("serialout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(serial_out_fd, 0);
  out(0, 0x10);
  out(1, 'A');
  EXPECT_EQ(read_file("serialout.txt"), "");
  out(0, 0x00);
  EXPECT_EQ(read_file("serialout.txt"), "A");
  out(0, 0x10);
  out(1, 'B');
  out(0, 0x11);  // the LED stays on: no edge
  EXPECT_EQ(read_file("serialout.txt"), "A");
  out(0, 0x00);
  out(0, 0x10);  // the pulse: off, and on again at once
  EXPECT_EQ(read_file("serialout.txt"), "AB");
  close(serial_out_fd);
  serial_out_fd = -1;
}

// Which accesses verbose mode traces on standard output.
TEST_F(machine_test, verbose_traces_only_unserved_ports) {
  for (int v : {0, 1}) {
    verbose = v;
    ::testing::internal::CaptureStdout();
    out(5, 0x55);
    EXPECT_EQ(in(3), 0x00);
    out(2, 0x07);
    in(2);
    out(0, 0x00);
    in(0);
    in(1);
    fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              v ? "OUT [05] <- 55\nIN <- [03]\nOUT [02] <- 07\n" : "");
  }
}
