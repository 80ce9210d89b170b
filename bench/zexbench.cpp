// Speed of the Z80 core: runs ZEXDOC on the CP/M test machine.
//
//   zexbench [file.com]            full run without a callback; prints the
//                                  instructions executed and millions per second
//   zexbench --limit N [file.com]  N instructions only (callback every N that
//                                  ends the run), for counting under callgrind
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cpm_machine.h"
#include "simz80.h"

#ifndef OSTREL_EXERCISERS
#define OSTREL_EXERCISERS "../shared/exercisers"
#endif

namespace {
int stop() { return 1; }
}

int main(int argc, char **argv) {
  long long limit = 0;
  std::string path = OSTREL_EXERCISERS "/zexdoc.com";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) limit = std::atoll(argv[++i]);
    else path = argv[i];
  }
  if (limit < 0 || limit > 0x7FFFFFFF) {
    std::fprintf(stderr, "zexbench: --limit must be 1 to 2147483647\n");
    return 2;
  }
  if (!cpm_load(path)) {
    std::fprintf(stderr, "zexbench: cannot read %s\n", path.c_str());
    return 1;
  }
  if (limit) {
    // The callback runs before instruction number `limit` and restarts at 0,
    // where HALT ends the run: limit - 1 instructions plus the HALT.
    simz80(0x100, int(limit), stop);
    std::printf("%lld Z80 instructions\n", limit);
    return 0;
  }

  // First pass counts instructions by a callback every cpm_chunk; the second,
  // timed, pass runs with no callback at all.
  uint64_t counted = cpm_run();
  std::fputs(cpm_output.c_str(), stdout);
  if (!cpm_output.empty() && cpm_output.back() != '\n') std::fputc('\n', stdout);
  cpm_load(path);
  auto t0 = std::chrono::steady_clock::now();
  cpm_run_free();
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  std::printf("%llu Z80 instructions (to within %d), %.2f s, %.1f million per second\n",
              (unsigned long long)counted, cpm_chunk, s, counted / s / 1e6);
  return 0;
}
