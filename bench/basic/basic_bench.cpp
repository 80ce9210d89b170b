// BASIC's speed, through the real monitor and BASIC on a bare machine
// (memory, the serial port, no keyboard held) around the core: each program
// is typed through the monitor's script mode after J, once without RUN and
// once with it; the difference of the two instruction counts is what the
// run takes (the break check's keyboard scans count in it, as on the
// machine). Times are at the emulator's pace of 900,000 instructions a
// second.
//
// The programs are the PCW benchmarks: BM1-BM7 (the Kilobaud tests 1 to 7)
// and BM8 (^, LOG and SIN, 100 times), and a small loop whose cost per
// iteration is the difference of a run with 1000 and one with 2000.
//
//   basic_bench [monitor.nal [basic.nal]]   (default: the images built)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine_session.h"

// No window here to be closed.
void look_for_window_close() {}

namespace {

uint64_t executed;

int count_one() {
  ++executed;
  return 0;
}

// Instructions until the HALT of a session typing `lines` after J.
uint64_t run(const char *monitor, const char *basic, const std::string &lines) {
  if (const char *failed = begin_machine_session(monitor, basic, basic_script(lines))) {
    std::fprintf(stderr, "basic_bench: %s (%s, %s; build the roms target first)\n", failed, monitor, basic);
    std::exit(1);
  }
  executed = 0;
  simz80(0, 1, count_one);
  serial_flush();
  end_machine_session();
  return executed;
}

// What RUN of `program` takes.
uint64_t run_cost(const char *monitor, const char *basic, const std::string &program) {
  return run(monitor, basic, program + "RUN\n") - run(monitor, basic, program);
}

// The PCW benchmarks; each adds to the one before it, as published.
const char *const bm_common = "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n";
const char *const bm_end = "400 IF K<1000 THEN 300\n500 PRINT \"E\"\n700 END\n820 RETURN\n";
const struct { const char *name, *program; } benchmarks[] = {
    {"BM1", "100 PRINT \"S\"\n300 FOR K=1 TO 1000\n400 NEXT K\n500 PRINT \"E\"\n700 END\n"},
    {"BM2", "100 PRINT \"S\"\n200 K=0\n300 K=K+1\n400 IF K<1000 THEN 300\n500 PRINT \"E\"\n700 END\n"},
    {"BM3", "340 A=K/K*K+K-K\n"},
    {"BM4", "340 A=K/2*3+4-5\n"},
    {"BM5", "340 A=K/2*3+4-5\n350 GOSUB 820\n"},
    {"BM6", "250 DIM M(5)\n340 A=K/2*3+4-5\n350 GOSUB 820\n360 FOR L=1 TO 5\n380 NEXT L\n"},
    {"BM7", "250 DIM M(5)\n340 A=K/2*3+4-5\n350 GOSUB 820\n360 FOR L=1 TO 5\n370 M(L)=A\n380 NEXT L\n"},
    {"BM8", "330 A=K^2\n340 B=LOG(K)\n350 C=SIN(K)\n400 IF K<100 THEN 300\n500 PRINT \"E\"\n700 END\n"},
};

std::string program_of(int i) {
  if (i < 2) return benchmarks[i].program;
  // BM8 counts to 100: its line 400 comes after the common end and replaces it.
  return std::string(bm_common) + bm_end + benchmarks[i].program;
}

std::string loop(int n) { return "10 FOR I=1 TO " + std::to_string(n) + "\n20 A=(A+I*3)/2\n30 NEXT I\n"; }

}  // namespace

int main(int argc, char **argv) {
  const char *monitor = argc > 1 ? argv[1] : MONITOR_NAL;
  const char *basic = argc > 2 ? argv[2] : BASIC_NAL;
  std::printf("monitor: %s\nBASIC: %s\n\n", monitor, basic);
  std::printf("| program | Z80 instructions | seconds at 900,000 a second |\n|---|---|---|\n");
  for (int i = 0; i < int(sizeof benchmarks / sizeof benchmarks[0]); i++) {
    uint64_t n = run_cost(monitor, basic, program_of(i));
    std::printf("| %s | %llu | %.1f |\n", benchmarks[i].name, (unsigned long long)n, n / 900000.0);
  }
  uint64_t small = run_cost(monitor, basic, loop(1000)), large = run_cost(monitor, basic, loop(2000));
  std::printf("\nloop 10 FOR I=1 TO n : 20 A=(A+I*3)/2 : 30 NEXT I\n");
  std::printf("instructions per iteration: %.1f\n", (large - small) / 1000.0);
  return 0;
}
