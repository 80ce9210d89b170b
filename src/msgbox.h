// Messages: modal message boxes, the program's one way of telling the user
// something, and the verbose switch that asks for the informational ones.
#pragma once

// The two icons, with the values Windows gives them. A file that also needs
// windows.h includes it after this one; its macros of the same names then
// stand for the same values.
enum { MB_ICONERROR = 0x10, MB_ICONINFORMATION = 0x40 };

extern int verbose;                                  // -v: boxes around loading and dumps, port traces

// Show text in a box titled "Ostrel" with one OK button; wait until it is closed.
void message_box(const char *text, int icon);
// Format into the message buffer (printf style) and show it with message_box.
void message(int icon, const char *fmt, ...);
// A failure of the running machine, told once: with message() as an error
// box, or on standard error only (at exit, when no box may wait).
void tell_error(bool as_message, const char *fmt, const char *arg);
// SDL_VIDEODRIVER asks for no window (SDL takes the name in any case): no box
// may then wait for a person.
bool headless();
// Two video driver names alike, as SDL compares them: in any case.
bool same_name(const char *a, const char *b);
