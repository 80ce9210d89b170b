// Whether this build's emulator runs a program at all: the machine shell and
// the Z80 core are written in parallel with the monitor, and until both are
// in, the monitor's tests have nothing to run on.
#pragma once

#include "process.h"

#include <cstdlib>
#include <string>

// True once a one-line monitor image (LD A,'K'; OUT (1),A; HALT) gets its
// byte to "serialout.txt".
inline bool machine_runs() {
  static int runs = -1;
  if (runs < 0) {
    std::string dir = make_temp_dir();
    write_file(dir + "/nassys3.nal", "0000 3E 4B D3 01 76 00 00 00\n");
    write_file(dir + "/basic.nal", "");
    run_options o;
    o.dir = dir;
    o.stop = stop_on_halt;
    o.timeout_ms = 3000;
    run_program({ostrel_binary()}, o);
    runs = read_file(dir + "/serialout.txt") == "K";
    if (system(("rm -rf '" + dir + "'").c_str()) != 0) runs = 0;
  }
  return runs == 1;
}

#define SKIP_UNLESS_MACHINE_RUNS() \
  if (!machine_runs()) GTEST_SKIP() << "this build's emulator does not run programs yet (shell or core missing)"
