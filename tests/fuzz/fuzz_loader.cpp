// Fuzz target: the ".nal" image reader on arbitrary bytes. Whatever the
// text, it must finish, stay inside memory and count only whole records.
#include "ostrel.h"

#include <cstdio>
#include <cstdlib>

// No window here to be closed.
void look_for_window_close() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;  // fmemopen refuses an empty buffer
  FILE *f = fmemopen(const_cast<uint8_t *>(data), size, "r");
  if (!f) return 0;
  long long count = load_records(f);
  fclose(f);
  if (count % 8 != 0 || count < 0) abort();
  return 0;
}
