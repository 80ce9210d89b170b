// The image loader: Nascom ".nal" text images into ram before the processor runs.
//
// A record is a load address and eight data bytes in hex, read the way
// scanf's "%x" reads them, so a record may run over a line break; whatever
// follows the ninth number up to the newline (a checksum, usually) is skipped.
// The loader writes every address, the ROM areas included, and does not move
// the screen-change counter. Start-up calls it once per image.
#include "ostrel.h"
#include "msgbox.h"

#include <cstdlib>

// After an image of exactly 2 KiB the monitor's place is dumped to "blob".
// Nothing reads it back, so a failure only has to be visible, not fatal.
static void write_blob() {
  if (!write_ram_to_file("blob", monitor_rom_first, monitor_rom_size)) fprintf(stderr, "Error writing blob\n");
}

long long load_records(FILE *f, long stop_after) {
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
    // Between lines no record is half read, so a caller can stop here and
    // seek back to this place later as if it had read on.
    if (stop_after >= 0 && ftell(f) >= stop_after) break;
  }
  return count;
}

void load_nascom(const char *path) {
  // After a quit request no further image is begun.
  end_if_quit_requested();
  FILE *f = open_for_reading(path);
  if (!f) {
    message(MB_ICONINFORMATION, "Error opening %s", path);
    exit(1);
  }
  if (verbose) message(MB_ICONINFORMATION, "Loading %s", path);
  long long count = load_records(f);
  // A FIFO or a device whose wait a quit request ended (files_posix.cpp) is no
  // image: nothing more is loaded or said.
  bool given_up = ferror(f) && quit_pending();
  fclose(f);
  if (given_up) exit(0);

  // The count is wide so that no image, however large, can overflow it.
  if (verbose) message(MB_ICONINFORMATION, "Successfully loaded %lld bytes\n", count);
  if (count == monitor_rom_size) write_blob();
}
