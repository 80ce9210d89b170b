// Program entry. SDL 1.2 renames main to SDL_main on the platforms where its
// start-up layer supplies the real entry; everywhere else we supply it.
#include "ostrel.h"

#include <SDL.h>

#if !defined(_WIN32) && !defined(__MACOSX__)
int main(int argc, char **argv) { return SDL_main(argc, argv); }
#endif
