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

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#else
#include <sys/file.h>
#endif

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

int open_serial_out() {
#ifdef _WIN32
  serial_out_fd = _open("serialout.txt", _O_RDWR | _O_CREAT | _O_BINARY, 0666);
  return serial_out_fd < 0 ? serial_out_unavailable : serial_out_ready;
#else
  serial_out_fd = open("serialout.txt", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (serial_out_fd < 0) return serial_out_unavailable;
  struct stat st;
  if (fstat(serial_out_fd, &st) != 0 || S_ISDIR(st.st_mode)) return serial_out_unavailable;
  // Two emulators writing one file would each keep a fraction of their output.
  if (flock(serial_out_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return serial_out_in_use;
  if (!S_ISREG(st.st_mode)) fcntl(serial_out_fd, F_SETFL, fcntl(serial_out_fd, F_GETFL) | O_NONBLOCK);
  return serial_out_ready;
#endif
}

void start_serial_out() {
  // "-i serialout.txt" reads the last session's output: keep a copy of it
  // for the tape before the file is emptied under the reader.
  if (serial_in) {
    struct stat in_st, out_st;
    if (fstat(fileno(serial_in), &in_st) == 0 && fstat(serial_out_fd, &out_st) == 0 &&
        in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino && S_ISREG(out_st.st_mode)) {
      FILE *copy = tmpfile();
      if (!copy) {
        message(MB_ICONINFORMATION, "Error opening %s", "serialout.txt");
        exit(1);
      }
      char buf[4096];
      for (size_t n; (n = fread(buf, 1, sizeof buf, serial_in)) > 0;) fwrite(buf, 1, n, copy);
      rewind(copy);
      serial_in = copy;
      serial_input_available = 1;
    }
  }
#ifdef _WIN32
  auto ftruncate = _chsize;
#endif
  struct stat st;
  if (fstat(serial_out_fd, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(serial_out_fd, 0) != 0) {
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
  if (as_message) {
    message(MB_ICONERROR, text, why.c_str());
  } else {
    fprintf(stderr, text, why.c_str());
  }
}
