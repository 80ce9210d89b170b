// Placeholder: being written.
#include "ostrel.h"
int SDL_main(int, char **) { return 0; }
