// The serial output file, "serialout.txt": every byte the machine sends on
// port 1, on disk promptly, so that a W or a CSAVE can be collected while the
// emulator runs and nothing is lost when it is killed.
//
//   start-up   open_serial_out: create the file if need be and lock it, one
//              emulator per folder; the last session's transcript stays
//              until start-up can no longer fail
//              start_serial_out: empty it, just before the processor starts
//   processor  serial_put for each byte; serial_flush when the drive LED goes
//              off, which ends a W or a CSAVE
//   main       serial_flush_if_due from the event loop (and while a dialog
//              is up), so no byte waits much longer than 200 ms; the last
//              flush at exit
//
// The bytes wait in a buffer of our own under a mutex, so either thread may
// flush. A FIFO or a device is written without blocking: a reader that does
// not keep up delays the bytes but never stalls a thread or the exit. The
// first failed write is reported once; output stops there, so the file
// never has a silent gap in the middle.
#include "ostrel.h"
#include "msgbox.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

int serial_out_fd = -1;

namespace {

std::mutex serial_lock;                 // guards everything below
std::string pending;                    // bytes sent, not yet written
std::string failure;                    // why output stopped; empty while it goes on
bool failure_reported;
std::chrono::steady_clock::time_point last_flush;
std::atomic<bool> failure_to_report;    // set with failure, for the event loop's cheap look

// A FIFO nobody drains holds this much in memory before output counts as failed.
constexpr size_t most_pending = 1 << 20;

// Writes what it can; the rest stays pending. Holds serial_lock.
void write_pending() {
  last_flush = std::chrono::steady_clock::now();
  size_t done = 0;
  while (done < pending.size() && failure.empty()) {
    ssize_t n = write(serial_out_fd, pending.data() + done, pending.size() - done);
    if (n > 0) {
      done += n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      if (pending.size() - done > most_pending) failure = "nothing reads it";
      break;
    } else {
      failure = n < 0 ? strerror(errno) : "nothing was written";  // copied at once: strerror's text is shared
    }
  }
  pending.erase(0, done);
  if (!failure.empty()) {
    pending.clear();
    failure_to_report.store(true, std::memory_order_relaxed);
  }
}

void flush_locked() {
  if (serial_out_fd >= 0 && !pending.empty()) write_pending();
}

void flush_at_exit() {
  serial_flush();
  serial_report_failure(false);
}

}  // namespace

int open_serial_out() { return open_serial_out_file("serialout.txt", serial_out_fd); }

void start_serial_out() {
  // "-i serialout.txt" reads the last session's output: keep a copy of it
  // for the tape before the file is emptied under the reader.
  if (serial_in && is_regular_file(serial_out_fd) && same_file(serial_in, serial_out_fd)) {
    FILE *copy = make_temp_file();
    if (!copy) {
      message(MB_ICONINFORMATION, "Error opening %s", "serialout.txt");
      exit(1);
    }
    // Every read and write checked: a copy cut short (a full temporary
    // folder) must not pass for the whole transcript, which is kept.
    char buf[4096];
    bool copied = true;
    errno = 0;
    for (size_t n; copied && (n = fread(buf, 1, sizeof buf, serial_in)) > 0;)
      copied = fwrite(buf, 1, n, copy) == n;
    if (copied && (ferror(serial_in) || fflush(copy) != 0 || fseek(copy, 0, SEEK_SET) != 0)) copied = false;
    if (!copied) {
      // A quit during the copy (its reads give way to it) is no failure.
      end_if_quit_requested();
      message(MB_ICONERROR, "Error copying serialout.txt for -i: %s\nThe last transcript is kept unchanged.\n",
              errno ? strerror(errno) : "the copy is incomplete");
      exit(1);
    }
    fclose(serial_in);
    serial_in = copy;
    serial_input_available = 1;
  }
  // A quit before the file is emptied keeps the last transcript, as a failed start does.
  end_if_quit_requested();
  if (is_regular_file(serial_out_fd) && !empty_file(serial_out_fd)) {
    std::lock_guard<std::mutex> hold(serial_lock);
    failure = strerror(errno);
    failure_to_report.store(true, std::memory_order_relaxed);
  }
  last_flush = std::chrono::steady_clock::now();
  // Registered before the processor thread's own exit handler, so it runs
  // after that has kept the processor from sending any more.
  atexit(flush_at_exit);
}

void serial_put(uint8_t value) {
  std::lock_guard<std::mutex> hold(serial_lock);
  if (!failure.empty() || serial_out_fd < 0) return;
  pending.push_back(char(value));
  if (pending.size() >= 4096) flush_locked();
}

void serial_flush() {
  std::lock_guard<std::mutex> hold(serial_lock);
  flush_locked();
}

void serial_flush_if_due() {
  std::lock_guard<std::mutex> hold(serial_lock);
  if (std::chrono::steady_clock::now() - last_flush >= std::chrono::milliseconds(200)) flush_locked();
}

void serial_report_failure(bool as_message) {
  if (!failure_to_report.load(std::memory_order_relaxed)) return;
  std::string why;
  {
    std::lock_guard<std::mutex> hold(serial_lock);
    if (failure_reported) return;
    failure_reported = true;
    why = failure;
  }
  const char text[] = "Error writing serialout.txt: %s\nThe machine runs on; what it sends from now on is lost.\n";
  tell_error(as_message, text, why.c_str());
}
