// In-process tests of the shell's pieces: a clean machine for each test,
// run inside a fresh temporary folder (the shell writes "blob" and
// "screendump" into the current folder).
#pragma once

#include "ostrel.h"
#include "process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// Everything the shell keeps between calls, back to its start-up values.
inline void clear_machine() {
  for (auto &b : ram) b.store(0, std::memory_order_relaxed);
  for (auto &r : keym) r.store(0, std::memory_order_relaxed);
  framebuffer_generation.store(0, std::memory_order_relaxed);
  reset.store(0, std::memory_order_relaxed);
  port0 = 0;
  keyp = 0;
  tape_led = 0;
  serial_in = nullptr;
  serial_input_available = 0;
  verbose = 0;
}

// A test that runs in its own empty temporary folder with a clean machine.
class machine_test : public ::testing::Test {
protected:
  std::string dir, old_dir;
  void SetUp() override {
    // Message boxes must never wait for a person during tests.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    clear_machine();
    char buf[4096];
    old_dir = getcwd(buf, sizeof buf) ? buf : "/";
    dir = make_temp_dir();
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (chdir(old_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir;
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0) ADD_FAILURE() << "cannot remove " << dir;
  }
};
