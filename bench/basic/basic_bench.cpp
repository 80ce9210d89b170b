// How many Z80 instructions BASIC spends on one iteration of a small loop:
//
//   10 FOR I=1 TO n : 20 A=(A+I*3)/2 : 30 NEXT I
//
// run once with n = 1000 and once with n = 2000 on the machine without its
// window (memory, the image loader and the ports of the emulator itself, no
// key held), typed through the monitor's script mode after J. The difference
// of the two instruction counts over 1000 is the cost of one iteration,
// start-up, typing and RUN cancelling out. The monitor's keyboard scan,
// BASIC's break check, counts in it.
//
//   basic_bench [monitor.nal [basic.nal]]   (default: the images built)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ostrel.h"
#include "simz80.h"

// No window here to be closed.
void look_for_window_close() {}

namespace {

uint64_t executed;

int count_one() {
  ++executed;
  return 0;
}

bool load(const char *path) {
  FILE *f = open_for_reading(path);
  if (!f) return false;
  load_records(f);
  fclose(f);
  return true;
}

uint64_t run(const char *monitor, const char *basic, int n) {
  clear_machine();
  clear_processor();
  if (!load(monitor) || !load(basic)) {
    std::fprintf(stderr, "basic_bench: cannot read %s or %s (build the roms target first)\n", monitor, basic);
    std::exit(1);
  }
  // The script is the serial input file, as with -i; what BASIC prints goes
  // to a scratch file in place of "serialout.txt".
  std::string script = "J\n10 FOR I=1 TO " + std::to_string(n) +
                       "\n20 A=(A+I*3)/2\n30 NEXT I\n40 POKE &D000,118:X=USR(&D000)\nRUN\n";
  serial_in = tmpfile();
  FILE *serial_scratch = tmpfile();
  if (!serial_in || !serial_scratch || std::fputs(script.c_str(), serial_in) < 0) {
    std::fprintf(stderr, "basic_bench: cannot make a scratch file\n");
    std::exit(1);
  }
  std::rewind(serial_in);
  serial_input_available = 1;
  serial_out_fd = fileno(serial_scratch);
  executed = 0;
  simz80(0, 1, count_one);
  serial_flush();
  std::fclose(serial_in);
  std::fclose(serial_scratch);
  serial_in = nullptr;
  serial_out_fd = -1;
  return executed;
}

}  // namespace

int main(int argc, char **argv) {
  const char *monitor = argc > 1 ? argv[1] : MONITOR_NAL;
  const char *basic = argc > 2 ? argv[2] : BASIC_NAL;
  uint64_t small = run(monitor, basic, 1000), large = run(monitor, basic, 2000);
  std::printf("monitor: %s\nBASIC: %s\n", monitor, basic);
  std::printf("run with 1000 iterations: %llu instructions\n", (unsigned long long)small);
  std::printf("run with 2000 iterations: %llu instructions\n", (unsigned long long)large);
  std::printf("instructions per iteration: %.1f\n", (large - small) / 1000.0);
  return 0;
}
