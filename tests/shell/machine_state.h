// In-process tests of the shell's pieces: a clean machine for each test,
// run inside a fresh temporary folder (the shell writes "blob" and
// "screendump" into the current folder).
#pragma once

#include "ostrel.h"
#include "msgbox.h"
#include "process.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// One whole scan of the key matrix as the monitor's software makes it: the
// rows it read, a set bit a key down.
inline std::array<uint8_t, 9> scan_matrix() {
  out(port_keyboard, port0_first_row);
  out(port_keyboard, 0);
  std::array<uint8_t, 9> rows{};
  for (int r = 0; r < 9; r++) {
    rows[r] = (uint8_t)~in(port_keyboard);
    out(port_keyboard, port0_next_row);
    out(port_keyboard, 0);
  }
  return rows;
}

// Whole scans until every queued key change has reached the matrix.
inline void scan_until_keys_settle() {
  for (int i = 0; i < 10000 && keys_waiting(); i++) scan_matrix();
}

// A test that runs in its own empty temporary folder with a clean machine.
class machine_test : public ::testing::Test {
protected:
  std::unique_ptr<temp_folder> folder;
  std::string dir, old_dir;
  void SetUp() override {
    // Message boxes must never wait for a person during tests.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    clear_machine();
    char buf[4096];
    old_dir = getcwd(buf, sizeof buf) ? buf : "/";
    folder = std::make_unique<temp_folder>();
    dir = folder->path;
    ASSERT_EQ(chdir(dir.c_str()), 0);
  }
  void TearDown() override {
    if (chdir(old_dir.c_str()) != 0) ADD_FAILURE() << "cannot return to " << old_dir;
    folder.reset();
  }
};
