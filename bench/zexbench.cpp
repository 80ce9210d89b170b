// Speed of the Z80 core: runs ZEXDOC on the CP/M test machine, on our core
// and, as a yardstick, on the z80ex library core.
//
//   zexbench [--runs N] [file.com]  counts the instructions of a full run, then
//                                   times N full runs of each core in turn
//                                   (default 3, no callback); prints the
//                                   median of each and their ratio
//   zexbench --limit N [--z80ex] [file.com]
//                                   N instructions only, on our core (callback
//                                   every N that ends the run) or on z80ex,
//                                   for counting under callgrind
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpm_machine.h"
#include "simz80.h"
#if OSTREL_Z80EX
#include "z80ex_cpm.h"
#endif

#ifndef OSTREL_EXERCISERS
#define OSTREL_EXERCISERS "../shared/exercisers"
#endif

namespace {

int stop() { return 1; }

template <class Run>
double seconds(Run run) {
  auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void print_report(const std::string &report) {
  std::fputs(report.c_str(), stdout);
  if (!report.empty() && report.back() != '\n') std::fputc('\n', stdout);
}

}  // namespace

int main(int argc, char **argv) {
  long long limit = 0, runs = 3;
  bool on_z80ex = false;
  std::string path = OSTREL_EXERCISERS "/zexdoc.com";
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--limit") && i + 1 < argc) limit = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoll(argv[++i]);
    else if (!std::strcmp(argv[i], "--z80ex")) on_z80ex = true;
    else path = argv[i];
  }
  if (limit < 0 || limit > 0x7FFFFFFF) {
    std::fprintf(stderr, "zexbench: --limit must be 1 to 2147483647\n");
    return 2;
  }
  if (runs < 1 || runs > 1000) {
    std::fprintf(stderr, "zexbench: --runs must be 1 to 1000\n");
    return 2;
  }
#if !OSTREL_Z80EX
  if (on_z80ex) {
    std::fprintf(stderr, "zexbench: built without z80ex (libz80ex-dev)\n");
    return 2;
  }
#endif
  if (!cpm_load(path)) {
    std::fprintf(stderr, "zexbench: cannot read %s\n", path.c_str());
    return 1;
  }
  if (limit) {
#if OSTREL_Z80EX
    if (on_z80ex) {
      z80ex_cpm_load();
      std::printf("%llu Z80 instructions on z80ex\n", (unsigned long long)z80ex_cpm_run(uint64_t(limit)));
      return 0;
    }
#endif
    // The callback runs before instruction number `limit` and restarts at 0,
    // where HALT ends the run: limit - 1 instructions plus the HALT.
    simz80(0x100, int(limit), stop);
    std::printf("%lld Z80 instructions\n", limit);
    return 0;
  }

  // A first pass counts instructions by a callback every cpm_chunk; the timed
  // passes run with no callback at all. The cores take turns, so that a
  // change in the machine's load falls on both.
  uint64_t counted = cpm_run();
  print_report(cpm_output);
  std::string report = cpm_output;
  std::printf("%llu Z80 instructions (to within %d)\n", (unsigned long long)counted, cpm_chunk);
  std::vector<double> ours, theirs;
  for (long long i = 1; i <= runs; ++i) {
    cpm_load(path);
    ours.push_back(seconds(cpm_run_free));
    std::printf("run %lld: Ostrel %.2f s", i, ours.back());
#if OSTREL_Z80EX
    cpm_load(path);  // the image as loaded, not as our run left it
    z80ex_cpm_load();
    theirs.push_back(seconds([] { z80ex_cpm_run(); }));
    std::printf(", z80ex %.2f s", theirs.back());
    if (z80ex_cpm_output != report) {
      std::printf("\nz80ex's report differs from Ostrel's:\n");
      print_report(z80ex_cpm_output);
    }
#endif
    std::printf("\n");
    std::fflush(stdout);
  }
  double t = median(ours);
  std::printf("Ostrel: median %.2f s, %.1f million instructions per second\n", t, counted / t / 1e6);
  if (!theirs.empty()) {
    double u = median(theirs);
    std::printf("z80ex:  median %.2f s, %.1f million instructions per second\n", u, counted / u / 1e6);
    std::printf("Ostrel is %.2f times as fast as z80ex\n", u / t);
  }
  return 0;
}
