/*
 * Ties a temporary folder's life on disk to a C++ object.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "process.h"

temp_folder::temp_folder() : path(make_temp_dir()) {}

temp_folder::~temp_folder() {
  // With an error_code, remove_all reports failure here instead of throwing from the destructor.
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) ADD_FAILURE() << "cannot remove " << path << ": " << error.message();
}
