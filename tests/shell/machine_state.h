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

#include <memory>
#include <string>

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
