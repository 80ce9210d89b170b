// The cassette side of the serial port: what is recorded, and what is played.
//
// Recording. Everything the machine sends on port 1 while the drive LED is
// on is one recording, kept in a new file of its own in "tapes/" (beside
// "serialout.txt", which keeps everything as before). A tape of the
// monitor's W (from its first record to the line ".") or of BASIC's CSAVE
// (from the line "%OSTREL-BASIC" through numbered lines to the line "%END")
// gets a file of its own, written the moment its last line is sent, holding
// that tape alone: in script and X mode the monitor keeps the LED on and
// copies its own talk to the port, and a tape file must load with R or
// CLOAD with nothing else in the way. Such a tape is kept even when the LED
// was off while it was sent (a CSAVE from a BASIC that leaves the LED
// alone). A recording that holds no such tape is written whole when the LED
// goes off (or at exit), unless the machine read serial input during it:
// that is the monitor talking with a script, not a tape. An LED that goes
// off and on with nothing sent makes no file.
//
// Names sort by the time the tape or recording ended, and say what is on it:
//   tapes/20261230-121502-01-W-1000-1010.nas   W of 1000 up to 1010
//   tapes/20261230-121502-02-BASIC.bas         CSAVE; BASIC-NAME where its header names it
//   tapes/20261230-121502-03-serial.raw        anything else
// The two digits count the recordings within that second. Files are created
// with O_EXCL (never overwritten, never through a symlink) in a "tapes"
// folder that is no symlink either (the host's part: files_posix.cpp,
// files_win32.cpp); a failed write is said once.
//
// Playing. The -i input must be text: lines of monitor commands or a tape.
// A regular file is judged by its first 4096 bytes when it is opened; a
// stream (FIFO, pipe, device) as its first 4096 bytes arrive, each line held
// back until it has been judged, so the monitor never runs a binary as
// commands. A BASIC tape given at start is held back from the monitor's
// look for a script at cold start: it is in the drive from the first time
// the LED goes off, for CLOAD.
//
// Threads: the ports call in on the processor thread; the main thread writes
// the recording under way at exit and reports trouble. What both touch is
// under tape_lock; the serial input's state is the processor thread's once
// it runs (start-up and the page's one thread set it before or between).
#include "tapes.h"
#include "ostrel.h"
#include "msgbox.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace {

// ---- recording ----

bool started;                           // start_tapes has run: the program's machine is going
std::mutex tape_lock;                   // guards everything down to the serial input's part
bool led_on;
std::string recording;                  // sent since the LED went on, for one that holds no tape
bool read_during;                       // serial input was read during it
bool too_long;                          // it outgrew most_recorded: not kept whole
bool tape_found;                        // a tape of it has been written
std::string line;                       // the line being sent
enum { no_tape, w_tape, basic_tape } kind;  // the tape that the lines so far may be
std::string tape;                       // its lines
unsigned first_address, end_address;    // a W tape's range
std::string label;                      // a BASIC tape's name
std::string failure;                    // the first failed write: "tapes/NAME: why"
bool failure_reported;
std::string refused;                    // serial input refused as it arrived: its name
bool refusal_reported;
std::string last_stamp;                 // the second the last file was named in
int count_in_second;
std::atomic<bool> trouble_to_report;    // failure or refused set: the event loop's cheap look

// A W of all 64 KiB is 250 KiB of records, a BASIC program less than 64
// KiB of text; far beyond that it is no tape. A recording is held whole up
// to most_recorded, in case it holds no tape; a line that long is no line.
constexpr size_t most_on_tape = 1 << 20;
constexpr size_t most_recorded = 16 << 20;
constexpr size_t longest_line = 4096;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// `digits` hex digits at line[at], moving at past them; -1 if they are not there.
long hex_at(const std::string &line, size_t &at, int digits) {
  long v = 0;
  for (int i = 0; i < digits; i++, at++) {
    int d = at < line.size() ? hex_digit(line[at]) : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// A line as W writes it: "AAAA BB BB BB BB BB BB BB BB CC", its checksum right.
bool w_record(const std::string &line, unsigned &address) {
  size_t at = 0;
  long a = hex_at(line, at, 4);
  if (a < 0) return false;
  unsigned sum = unsigned(a >> 8) + unsigned(a & 0xFF);
  for (int field = 0; field < 9; field++) {
    if (at >= line.size() || line[at] != ' ') return false;
    while (at < line.size() && line[at] == ' ') at++;
    long b = hex_at(line, at, 2);
    if (b < 0) return false;
    if (field < 8) {
      sum += unsigned(b);
    } else if ((sum & 0xFF) != unsigned(b)) {
      return false;
    }
  }
  while (at < line.size() && line[at] == ' ') at++;
  if (at != line.size()) return false;
  address = unsigned(a);
  return true;
}

const char basic_header[] = "%OSTREL-BASIC";

// "BASIC", or "BASIC-NAME" from what follows the header, in characters any
// file system takes.
std::string basic_label(const std::string &rest) {
  std::string name;
  for (char c : rest) {
    if (name.size() >= 24) break;
    if (isalnum((unsigned char)c) || c == '-' || c == '_') {
      name += c;
    } else if (!name.empty() && name.back() != '_' && c != '"') {
      name += '_';
    }
  }
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name.empty() ? "BASIC" : "BASIC-" + name;
}

void note_failure(const std::string &what, const std::string &why) {
  if (!failure.empty()) return;
  failure = what + ": " + why;
  trouble_to_report.store(true, std::memory_order_relaxed);
}

void note_failure(const std::string &what, int error) { note_failure(what, strerror(error)); }


// One tape into a new file. Holds tape_lock.
void write_tape(const std::string &bytes, const std::string &label, const std::string &extension) {
  time_t now = time(nullptr);
  struct tm local;
  local_time(now, local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  if (last_stamp != stamp) last_stamp = stamp, count_in_second = 0;

  int folder = open_tapes_folder();
  if (folder < 0) {
    int error = errno;
    if (is_symbolic_link("tapes")) {
      note_failure("tapes", "a symbolic link, not a folder");
      return;
    }
    note_failure("tapes", error);
    return;
  }
  std::string name;
  int fd;
  // A name taken (a run before this one, in the same second) is passed over.
  do {
    char count[16];
    snprintf(count, sizeof count, "-%02d-", ++count_in_second);
    name = stamp + std::string(count) + label + extension;
    fd = create_in_folder(folder, name.c_str());
  } while (fd < 0 && errno == EEXIST && count_in_second < 10000);
  int error = errno;
  close_folder(folder);
  if (fd < 0) {
    note_failure("tapes/" + name, error);
    return;
  }
  if (int failed = write_and_close(fd, bytes.data(), bytes.size())) note_failure("tapes/" + name, failed);
}

// One line sent (with its newline, if it has one): the tape it begins,
// continues or ends, written out at its end. Holds tape_lock.
void take_line(const std::string &sent) {
  std::string text = sent;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  unsigned address;
  if (kind == w_tape) {
    if (text == ".") {
      char range[32];
      snprintf(range, sizeof range, "W-%04X-%04X", first_address, end_address & 0xFFFF);
      write_tape(tape + sent, range, ".nas");
      kind = no_tape, tape_found = true;
      return;
    }
    if (w_record(text, address) && tape.size() < most_on_tape) {
      tape += sent, end_address = address + 8;
      return;
    }
    kind = no_tape;                     // no tape after all; this line may begin one
  } else if (kind == basic_tape) {
    if (text == "%END") {
      write_tape(tape + sent, label, ".bas");
      kind = no_tape, tape_found = true;
      return;
    }
    // Each line of the program as LIST shows it, its number first.
    if (!text.empty() && isdigit((unsigned char)text[0]) && tape.size() < most_on_tape) {
      tape += sent;
      return;
    }
    kind = no_tape;
  }
  if (w_record(text, address)) {
    kind = w_tape, tape = sent, first_address = address, end_address = address + 8;
  } else if (text.compare(0, strlen(basic_header), basic_header) == 0) {
    kind = basic_tape, tape = sent, label = basic_label(text.substr(strlen(basic_header)));
  }
}

// The recording under way ended: one with no tape in it kept whole, unless
// it was the monitor talking with a script. Holds tape_lock.
void finish_recording() {
  if (!tape_found && !read_during && !too_long && !recording.empty()) write_tape(recording, "serial", ".raw");
  recording.clear();
  read_during = too_long = tape_found = false;
}

void finish_at_exit() {
  {
    std::lock_guard<std::mutex> hold(tape_lock);
    if (!line.empty()) take_line(line);
    if (led_on) finish_recording();
  }
  tapes_report_trouble(false);
}

// ---- playing ----

FILE *checked;                          // the stream judged as it arrives, or null
std::string input_name;                 // its name, for the message
std::string ahead;                      // its bytes read, not yet given to the machine
size_t ahead_at;
bool ahead_ended;                       // its end was met reading ahead
size_t seen, odd;                       // bytes of its first block judged, and not text
bool basic_tape_waiting;                // into the drive at the first LED-off

constexpr size_t first_block = 4096;

bool text_byte(unsigned char c) { return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t'; }

// Many bytes that are not text: more than one in eight.
bool not_text(size_t odd_bytes, size_t all) { return odd_bytes * 8 > all; }

#define NOT_A_SCRIPT                     \
  "%s is not a script: it is not text.\n" \
  "Serial input (-i) is read as lines of text: monitor commands, or a tape from W or CSAVE.\n"
const char not_a_script[] = NOT_A_SCRIPT;
const char not_a_script_any_more[] = NOT_A_SCRIPT "The serial input ends here; the machine runs on.\n";

// The next line of the checked stream (up to a line end, its first block's
// end or its own end) read ahead and judged with all before it.
void read_ahead() {
  ahead.clear();
  ahead_at = 0;
  while (seen < first_block) {
    int c = fgetc(checked);
    if (c == EOF) {
      ahead_ended = true;
      break;
    }
    ahead += char(c);
    seen++;
    odd += !text_byte((unsigned char)c);
    if (c == '\n' || c == '\r') break;
  }
  // Judged at once when the evidence is plain, else when the block is whole.
  bool whole = ahead_ended || seen >= first_block;
  if (not_text(odd, seen) && (odd >= 8 || whole)) {
    ahead.clear();
    ahead_ended = true;
    std::lock_guard<std::mutex> hold(tape_lock);
    refused = input_name;
    trouble_to_report.store(true, std::memory_order_relaxed);
  }
}

}  // namespace

void start_tapes() {
  started = true;
  // Registered before the processor thread's exit handler, so it runs after
  // that has kept the processor from sending any more.
  atexit(finish_at_exit);
}

void tape_led_changed(bool on) {
  if (!started) return;                 // a harness running the machine in-process records nothing
  {
    std::lock_guard<std::mutex> hold(tape_lock);
    if (led_on && !on) finish_recording();
    if (on && !led_on) {
      // What was sent before is a line of its own (a script's last prompt
      // has no line end): the recording's first line starts here.
      if (!line.empty()) take_line(line), line.clear();
      recording.clear(), read_during = too_long = tape_found = false;
    }
    led_on = on;
  }
  if (!on && basic_tape_waiting) {
    basic_tape_waiting = false;
    serial_input_available = 1;
  }
}

void tape_put(uint8_t value) {
  if (!started) return;
  std::lock_guard<std::mutex> hold(tape_lock);
  if (led_on && !too_long && !tape_found) {
    recording += char(value);
    if (recording.size() > most_recorded) too_long = true, recording.clear();
  }
  line += char(value);
  if (value == '\n' || line.size() >= longest_line) {
    take_line(line);
    line.clear();
  }
}

int serial_in_get() {
  {
    std::lock_guard<std::mutex> hold(tape_lock);
    read_during = true;
  }
  if (!serial_in) return EOF;
  if (serial_in != checked) return fgetc(serial_in);
  if (ahead_at == ahead.size()) {
    if (ahead_ended) return EOF;
    if (seen >= first_block) return fgetc(serial_in);
    read_ahead();
    if (ahead.empty()) return EOF;
  }
  return (unsigned char)ahead[ahead_at++];
}

bool serial_input_opened(FILE *f, const char *path) {
  checked = nullptr;
  input_name = path;
  ahead.clear();
  ahead_at = seen = odd = 0;
  ahead_ended = basic_tape_waiting = false;
  restart_serial_input();
  if (!is_regular_file(file_descriptor(f))) {
    checked = f;
    return true;
  }
  char block[first_block];
  size_t n = fread(block, 1, sizeof block, f);
  rewind(f);
  size_t odd_bytes = 0;
  for (size_t i = 0; i < n; i++) odd_bytes += !text_byte((unsigned char)block[i]);
  if (not_text(odd_bytes, n)) {
    message(MB_ICONERROR, not_a_script, path);
    return false;
  }
  if (!started && n >= strlen(basic_header) && memcmp(block, basic_header, strlen(basic_header)) == 0) {
    basic_tape_waiting = true;
    serial_input_available = 0;
  }
  return true;
}

void tapes_report_trouble(bool as_message) {
  if (!trouble_to_report.load(std::memory_order_relaxed)) return;
  std::string why, name;
  {
    std::lock_guard<std::mutex> hold(tape_lock);
    if (!failure.empty() && !failure_reported) failure_reported = true, why = failure;
    if (!refused.empty() && !refusal_reported) refusal_reported = true, name = refused;
  }
  const char write_failed[] = "Error writing %s\nThe machine runs on; that recording is only in serialout.txt.\n";
  if (!why.empty()) tell_error(as_message, write_failed, why.c_str());
  if (!name.empty()) tell_error(as_message, not_a_script_any_more, name.c_str());
}
