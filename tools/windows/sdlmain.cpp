// Stands in for SDL's SDLmain, the small static library that comes with
// SDL 1.2 on Windows and supplies the real entry point. The cross-build
// has no SDL for Windows, only an import library, so it links this
// instead: the program's SDL_main is reached the same way.
extern "C" int SDL_main(int argc, char *argv[]);

int main(int argc, char *argv[]) { return SDL_main(argc, argv); }
