// Modal message boxes, the program's one way of telling the user something.
#pragma once

enum { MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };

// Show text in a box titled "Ostrel" with one OK button; wait until it is closed.
void message_box(const char *text, int icon);
