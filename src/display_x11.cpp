// Where SDL draws through X11: the display going away ends the program.
#include "ostrel.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <unistd.h>
// Xlib's own handler for a lost display calls exit, whose SDL_Quit then
// waits on the dead connection for ever. End at once instead, with the
// serial output on disk, as for any display failure.
static int display_lost(Display *) {
  fprintf(stderr, "Lost the connection to the display\n");
  serial_flush();
  _exit(1);
}

void watch_display_connection() { XSetIOErrorHandler(display_lost); }
