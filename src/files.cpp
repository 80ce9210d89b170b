// Opening the files the machine reads: memory images for the loader and the
// serial input named with -i. Both must be files one can read to the end.
//
// A regular file is read as it is. A FIFO, a pipe such as `-i <(producer)`
// or a device is opened without waiting for a writer and read through a
// stream whose every wait gives way to the quit request (quit.cpp) as a
// read error: a FIFO nobody writes to, a tape that goes quiet, /dev/zero
// that never ends. The loader runs on the main thread, the serial input on the
// processor thread; either ends its wait within 50 ms of a quit.
#include "ostrel.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

static int fd_of(void *cookie) { return int(reinterpret_cast<intptr_t>(cookie)); }

// A quit ends the wait as a read error, which the loader and the serial
// port both take as the end of the file.
static ssize_t read_until_quit(void *cookie, char *buf, size_t size) {
  for (;;) {
    if (quit_pending()) {
      errno = EINTR;
      return -1;
    }
    // Waiting in poll first: a FIFO that no writer has opened yet reads as
    // an end of file, but polls as not ready until one comes.
    pollfd p = {fd_of(cookie), POLLIN, 0};
    if (poll(&p, 1, 50) == 0) continue;
    ssize_t n = read(fd_of(cookie), buf, size);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
}

static int close_reader(void *cookie) { return close(fd_of(cookie)); }

FILE *open_for_reading(const char *path) {
  // Opening a FIFO waits for its writer unless it is told not to.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  // A folder opens like a file on POSIX systems and then fails every read,
  // which would pass for an empty image or an endless tape.
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "r");
    if (!f) close(fd);
    return f;
  }
  cookie_io_functions_t io = {read_until_quit, nullptr, nullptr, close_reader};
  FILE *f = fopencookie(reinterpret_cast<void *>(intptr_t(fd)), "r", io);
  if (!f) close(fd);
  return f;
}

#else
// Elsewhere (Windows, the browser) there are no FIFOs to wait on.
FILE *open_for_reading(const char *path) {
  FILE *f = fopen(path, "r");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}
#endif
