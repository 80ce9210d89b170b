// Modal message boxes, the program's one way of telling the user something.
#pragma once

// The two icons, with the values Windows gives them (windows.h defines them itself).
#ifndef MB_ICONERROR
enum { MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };
#endif

// Show text in a box titled "Ostrel" with one OK button; wait until it is closed.
void message_box(const char *text, int icon);
