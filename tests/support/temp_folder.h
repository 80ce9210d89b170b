// A fresh empty folder under the system temporary folder that goes away,
// with everything in it, when the value does. A folder that cannot be
// removed fails the test that made it.
#pragma once

#include <string>

struct temp_folder {
  std::string path;                                  // the folder, made by the constructor
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder &) = delete;
  temp_folder &operator=(const temp_folder &) = delete;
};
