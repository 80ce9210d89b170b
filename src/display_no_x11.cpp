// Where SDL draws without X11 (Windows, macOS, the page): no connection of
// our own to watch; what becomes of the display is SDL's to report.
#include "ostrel.h"

void watch_display_connection() {}
