// A session on the machine in-process, for the tests and the benchmark that
// run the monitor and BASIC on the core instruction by instruction, with no
// program, window or pacing around them: the images loaded, the script
// waiting as serial input (as -i gives it, so the monitor runs it in script
// mode) and the serial output going to a scratch file in place of
// "serialout.txt". The caller runs simz80 from 0 in between, with a callback
// of its own. Header only, so that the benchmark needs no test library.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ostrel.h"
#include "session_script.h"
#include "simz80.h"

// The scratch file the session's serial output goes to.
inline FILE *machine_session_output;

// An image file into ram; false if it cannot be opened.
inline bool load_image_file(const char *path) {
  FILE *f = open_for_reading(path);
  if (!f) return false;
  load_records(f);
  fclose(f);
  return true;
}

// A clean machine and processor with the monitor and BASIC images loaded and
// `script` as the serial input. nullptr when it is set up, else what failed.
inline const char *begin_machine_session(const char *monitor, const char *basic, const std::string &script) {
  clear_machine();
  clear_processor();
  if (!load_image_file(monitor) || !load_image_file(basic)) return "cannot read the images";
  serial_in = tmpfile();
  machine_session_output = tmpfile();
  if (!serial_in || !machine_session_output ||
      fwrite(script.data(), 1, script.size(), serial_in) != script.size())
    return "cannot make a scratch file";
  rewind(serial_in);
  serial_input_available = 1;
  serial_out_fd = fileno(machine_session_output);
  return nullptr;
}

// The bytes written to the session's serial output so far. pread leaves the
// file's offset where the machine's writes expect it.
inline std::string written() {
  struct stat st;
  if (fstat(serial_out_fd, &st) != 0) return "(no output file)";
  std::string text(st.st_size, '\0');
  if (pread(serial_out_fd, &text[0], text.size(), 0) != (ssize_t)text.size()) return "(unreadable)";
  return text;
}

// The session's serial input and output closed (serial_flush first for
// what the machine sent last).
inline void end_machine_session() {
  if (serial_in) fclose(serial_in);
  if (machine_session_output) fclose(machine_session_output);
  serial_in = nullptr;
  machine_session_output = nullptr;
  serial_out_fd = -1;
}
