// Program entry where SDL has no start-up layer of its own (Linux, the BSDs,
// the page): main hands over to SDL_main. On Windows and macOS SDL's
// SDLmain holds main and calls SDL_main itself.
#include "ostrel.h"

int main(int argc, char **argv) { return SDL_main(argc, argv); }
