// The image loader: Nascom ".nal" text images into ram before the processor runs.
//
// A record is a load address and eight data bytes in hex, read the way
// scanf's "%x" reads them, so a record may run over a line break; whatever
// follows the ninth number up to the newline (a checksum, usually) is skipped.
// The loader writes every address, the ROM areas included, and does not move
// the screen-change counter. Start-up calls it once per image.
#include "ostrel.h"
#include "msgbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>

// After an image of exactly 2 KiB the monitor's place is dumped to "blob".
// Nothing reads it back, so a failure only has to be visible, not fatal.
static void write_blob() {
  uint8_t bytes[2048];
  for (unsigned a = 0; a < sizeof bytes; a++) bytes[a] = ram_get(a);
  FILE *f = fopen("blob", "w");
  bool ok = f && fwrite(bytes, 1, sizeof bytes, f) == sizeof bytes;
  if (f && fclose(f) != 0) ok = false;
  if (!ok) fprintf(stderr, "Error writing blob\n");
}

#ifdef __linux__
// A FIFO or a device is read through this, so that no read waits past a
// quit request: a FIFO with no writer yet, an -i pipe with nothing to say,
// or /dev/zero, which never ends, all give way to it as an end of file.
// Regular files are read as they are.
static ssize_t read_until_quit(void *cookie, char *buf, size_t size) {
  int fd = int(reinterpret_cast<intptr_t>(cookie));
  for (;;) {
    if (quit_pending()) return 0;
    // Waiting in poll first: a FIFO that no writer has opened yet reads as
    // an end of file, but polls as not ready until one comes.
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 50) == 0) continue;
    ssize_t n = read(fd, buf, size);
    if (n >= 0) return n;
    if (errno != EAGAIN && errno != EINTR) return -1;
  }
}

static int close_reader(void *cookie) { return close(int(reinterpret_cast<intptr_t>(cookie))); }
#endif

FILE *open_for_reading(const char *path) {
#ifdef __linux__
  // Opening a FIFO waits for its writer unless it is told not to.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  // A folder opens like a file on POSIX systems and then fails every read,
  // which would pass for an empty image or an endless tape.
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    return nullptr;
  }
  if (S_ISREG(st.st_mode)) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fdopen(fd, "r");
  }
  cookie_io_functions_t io = {read_until_quit, nullptr, nullptr, close_reader};
  FILE *f = fopencookie(reinterpret_cast<void *>(intptr_t(fd)), "r", io);
  if (!f) close(fd);
  return f;
#else
  FILE *f = fopen(path, "r");
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
#endif
}

long long load_records(FILE *f) {
  long long count = 0;
  while (!feof(f)) {
    unsigned a, d[8];
    // A record broken off by a non-hex character stores nothing, and the
    // numbers already read for it are lost.
    if (fscanf(f, "%x %x %x %x %x %x %x %x %x", &a, &d[0], &d[1], &d[2], &d[3], &d[4], &d[5],
               &d[6], &d[7]) == 9) {
      for (unsigned i = 0; i < 8; i++) ram_set(a + i, (uint8_t)d[i]);
      count += 8;
    }
    int c;
    while ((c = fgetc(f)) != EOF && c != '\n') {
    }
    if (c == EOF) break;
  }
  return count;
}

void load_nascom(const char *path) {
  FILE *f = open_for_reading(path);
  if (!f) {
    message(MB_ICONINFORMATION, "Error opening %s", path);
    exit(1);
  }
  if (verbose) message(MB_ICONINFORMATION, "Loading %s", path);
  long long count = load_records(f);
  fclose(f);
  // A FIFO or a device given up on is no image: nothing more is loaded or said.
  end_if_quit_requested();

  // The count is wide so that no image, however large, can overflow it.
  if (verbose) message(MB_ICONINFORMATION, "Successfully loaded %lld bytes\n", count);
  if (count == 2048) write_blob();
}
