// The host's files on POSIX systems (Linux, macOS, the BSDs, the page's
// file system): opening the files the machine reads, memory images for the
// loader and the serial input named with -i, which must be files one can
// read to the end; "serialout.txt", its lock (one emulator per folder) and
// its identity, for -i of the file itself; and the files the emulator
// writes whole ("blob", "screendump").
//
// Every file read, regular or not, goes through a stream whose every read
// first looks at the quit request (quit.cpp) and gives way to it as a read
// error: a 100 GB image, a FIFO nobody writes to, a tape that goes quiet,
// /dev/zero that never ends. A FIFO, a pipe such as `-i <(producer)` or a
// device is opened without waiting for a writer, and its reads wait at most
// 50 ms at a time. The loader runs on the main thread, the serial input on
// the processor thread; either ends within 50 ms of a quit.
//
// What a symbolic link in the folder does:
//   "serialout.txt"  a link to a FIFO or device is followed (the tests and
//                    a serial line use it); a link to a regular file, or one
//                    that points nowhere, is refused, never followed
//   "blob", "screendump"  written to a new file in the folder, which is then
//                    renamed over the name: a link there is replaced, never
//                    followed; a FIFO named "screendump" (not a link) is
//                    written when something reads it, and never waited on
#include "ostrel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// A reader is its descriptor and whether it is a regular file, whose reads
// never wait (others poll first), packed into the stream's cookie.
struct reader {
  int fd;
  bool regular;
};

void *cookie_of(reader r) { return reinterpret_cast<void *>(intptr_t(r.fd) << 1 | intptr_t(r.regular)); }

reader reader_of(void *cookie) {
  intptr_t v = reinterpret_cast<intptr_t>(cookie);
  return {int(v >> 1), (v & 1) != 0};
}

// The streams open now and their descriptors: a custom stream has no
// descriptor of its own to ask for (same_file). Opened and closed on the
// main thread (the loader, start-up); a few at a time.
struct open_stream {
  FILE *stream;
  int fd;
};
open_stream streams[16];

int descriptor_of(FILE *f) {
  for (const open_stream &s : streams)
    if (f && s.stream == f) return s.fd;
  return fileno(f);
}

// A quit ends the wait as a read error, which the loader and the serial
// port both take as the end of the file.
ssize_t read_until_quit(void *cookie, char *buf, size_t size) {
  reader r = reader_of(cookie);
  for (;;) {
    if (quit_pending()) {
      errno = EINTR;
      return -1;
    }
    if (!r.regular) {
      // Waiting in poll first: a FIFO that no writer has opened yet reads as
      // an end of file, but polls as not ready until one comes.
      pollfd p = {r.fd, POLLIN, 0};
      if (poll(&p, 1, 50) == 0) continue;
    }
    ssize_t n = read(r.fd, buf, size);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
}

// A regular file can be read again from its start (tapes.cpp judges its
// first block, then rewinds); a FIFO cannot.
off_t seek_reader(void *cookie, off_t offset, int whence) {
  reader r = reader_of(cookie);
  if (!r.regular) {
    errno = ESPIPE;
    return -1;
  }
  return lseek(r.fd, offset, whence);
}

int close_reader(void *cookie) {
  int fd = reader_of(cookie).fd;
  for (open_stream &s : streams)
    if (s.stream && s.fd == fd) s = {nullptr, -1};
  return close(fd);
}

// The stream over the reader: the C library's own kind of custom stream,
// fopencookie on glibc and musl (Linux, the page), funopen on the BSDs and macOS.
#if defined(__APPLE__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__) || \
    defined(__DragonFly__)
int read_for_funopen(void *cookie, char *buf, int size) {
  return int(read_until_quit(cookie, buf, size_t(size)));
}

fpos_t seek_for_funopen(void *cookie, fpos_t offset, int whence) {
  return seek_reader(cookie, offset, whence);  // fpos_t is off_t there
}

FILE *stream_over(reader r) {
  return funopen(cookie_of(r), read_for_funopen, nullptr, seek_for_funopen, close_reader);
}
#else
int seek_for_fopencookie(void *cookie, off64_t *offset, int whence) {
  off_t at = seek_reader(cookie, off_t(*offset), whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

FILE *stream_over(reader r) {
  cookie_io_functions_t io = {read_until_quit, nullptr, seek_for_fopencookie, close_reader};
  return fopencookie(cookie_of(r), "r", io);
}
#endif

}  // namespace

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
  bool regular = S_ISREG(st.st_mode);
  if (regular) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = stream_over({fd, regular});
  if (!f) {
    close(fd);
    return nullptr;
  }
  for (open_stream &s : streams)
    if (!s.stream) {
      s = {f, fd};
      break;
    }
  return f;
}

int open_serial_out_file(const char *name, int &fd) {
  // O_NOFOLLOW: a link at the name is never followed into creating or
  // emptying the file it points to.
  fd = open(name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct stat st;
  if (fd < 0 && (errno == ELOOP || errno == EMLINK)) {  // EMLINK: the BSDs' word for it
    // A link: usable only when it leads to a FIFO or a device. Opened
    // without O_CREAT, so a link that points nowhere creates nothing, and
    // what was opened is what is looked at.
    fd = open(name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return serial_out_linked;
    if (fstat(fd, &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) {
      close(fd);
      fd = -1;
      return serial_out_linked;
    }
  }
  if (fd < 0) return serial_out_unavailable;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return serial_out_unavailable;
  // Two emulators writing one file would each keep a fraction of their
  // output. The lock is the folder's, so that two emulators in different
  // folders whose "serialout.txt" is one device (/dev/full, a serial line)
  // do not lock each other out. A folder that cannot be opened for reading
  // leaves the lock on the file, where it is one.
  int lock_fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock_fd < 0 && S_ISREG(st.st_mode)) lock_fd = fd;
  // The folder's descriptor stays open for the life of the process: the lock goes with it.
  if (lock_fd >= 0 && flock(lock_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) return serial_out_in_use;
  if (!S_ISREG(st.st_mode)) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return serial_out_ready;
}

bool same_file(FILE *f, int fd) {
  struct stat a, b;
  return fstat(descriptor_of(f), &a) == 0 && fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_regular_file(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool empty_file(int fd) { return ftruncate(fd, 0) == 0; }

namespace {

// A new file in `folder`, opened for reading and writing, never one that
// was there (O_EXCL): a name that a link already holds is passed over.
int create_new(const std::string &folder, const char *stem, std::string &name) {
  static unsigned serial;
  for (int tries = 0; tries < 100; tries++) {
    name = folder + "/." + stem + "." + std::to_string(getpid()) + "." + std::to_string(serial++);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

FILE *make_temp_file() {
  // The user's temporary folder, or else this folder, which holds
  // "serialout.txt" and so can take a file. Unlinked at once: nothing stays.
  const char *tmp = getenv("TMPDIR");
  std::string folders[] = {tmp && *tmp ? tmp : "/tmp", "."};
  for (const std::string &folder : folders) {
    std::string name;
    int fd = create_new(folder, "ostrel-copy", name);
    if (fd < 0) continue;
    unlink(name.c_str());
    FILE *f = fdopen(fd, "w+");
    if (f) return f;
    close(fd);
  }
  return nullptr;
}

const char *write_whole_file(const char *path, const void *data, size_t size) {
  struct stat st;
  if (lstat(path, &st) == 0 && S_ISFIFO(st.st_mode)) {
    // Whatever reads the FIFO takes the bytes; nothing waits for a reader.
    int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno == ENXIO ? "no program reads the FIFO" : "the FIFO cannot be opened";
    ssize_t n = write(fd, data, size);
    close(fd);
    return n == ssize_t(size) ? nullptr : "the FIFO did not take it all";
  }
  std::string temp;
  int fd = create_new(".", path, temp);
  if (fd < 0) return "no new file can be made in this folder";
  const char *why = write_and_close(fd, data, size) ? "the disk did not take it" : nullptr;
  // rename replaces whatever has the name, a link included, and never follows one.
  if (!why && rename(temp.c_str(), path) != 0) why = "it cannot take the name";
  if (why) unlink(temp.c_str());
  return why;
}

int file_descriptor(FILE *f) { return descriptor_of(f); }

int open_tapes_folder() {
  // The folder itself, never through a symlink: a descriptor to create in.
  if (mkdir("tapes", 0777) != 0 && errno != EEXIST) return -1;
  return open("tapes", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int create_in_folder(int folder, const char *name) {
  return openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

void close_folder(int folder) { close(folder); }

int write_and_close(int fd, const void *data, size_t size) {
  int error = 0;
  for (size_t done = 0; done < size && !error;) {
    ssize_t n = write(fd, static_cast<const char *>(data) + done, size - done);
    if (n > 0) done += size_t(n);
    else if (n == 0) error = ENOSPC;  // a disk that takes nothing and says nothing is full
    else if (errno != EINTR) error = errno;
  }
  if (close(fd) != 0 && !error) error = errno;
  return error;
}

bool is_symbolic_link(const char *path) {
  struct stat st;
  return lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
}

void local_time(long long seconds, tm &out) {
  time_t t = time_t(seconds);
  localtime_r(&t, &out);
}
