// Opening the files the machine reads: memory images for the loader and the
// serial input named with -i. Both must be files one can read to the end.
#include "ostrel.h"

#include <sys/stat.h>

FILE *open_for_reading(const char *path) {
  FILE *f = fopen(path, "r");
  // A folder opens like a file on POSIX systems and then fails every read,
  // which would pass for an empty image or an endless tape.
  struct stat st;
  if (f && fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    fclose(f);
    return nullptr;
  }
  return f;
}
