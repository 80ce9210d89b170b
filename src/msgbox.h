// Messages: modal message boxes, the program's one way of telling the user
// something, and the verbose switch that asks for the informational ones.
#pragma once

// The two icons, with the values Windows gives them (windows.h defines them itself).
#ifndef MB_ICONERROR
enum { MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };
#endif

extern int verbose;                                  // -v: boxes around loading and dumps, port traces

// Show text in a box titled "Ostrel" with one OK button; wait until it is closed.
void message_box(const char *text, int icon);
// Format into the message buffer (printf style) and show it with message_box.
void message(int icon, const char *fmt, ...);
