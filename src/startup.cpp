// Start-up: the command line, the images, the processor thread, then the
// event loop.
//
//   serialout.txt (created, locked) -> window and font -> options -> banner
//   -> images (monitor, basic.nal, the other words) -> serialout.txt emptied
//   -> processor thread -> mainloop
//
// "serialout.txt" keeps the last session's transcript until nothing can
// fail any more, so a start that goes wrong loses nothing and -i can read it.
// A quit request (signal, window closed) ends any step with status 0.
//
// Exit statuses: 0 window closed, Escape, SIGTERM/SIGINT/SIGHUP, a HALT with
// no window; 1 display failure, bad option, an unopenable file or a -i file
// that is not text; 3 serialout.txt not creatable or in use by another
// emulator in the same folder.
#include "ostrel.h"
#include "msgbox.h"
#include "tapes.h"

#include <SDL.h>

#include <cstdlib>
#include <unistd.h>

const char *monitor = "nassys3.nal";
const char *progname;

static const char usage[] =
    "This is Ostrel.  Usage: %s {flags} {commands}\n"
    "           -i <file>       take serial port input from file (if tape led is on)\n"
    "           -m <file>       use <file> as monitor (default is nassys3.nal)\n"
    "           -v              be verbose\n";

static const char banner[] =
    "Ostrel, a Nascom 2 emulator version 2.0\n"
    "Its Z80 core, monitor, BASIC and character set are the Ostrel project's own work.\n"
    "It comes with no warranty of any kind.\n";

int SDL_main(int argc, char **argv) {
  install_signal_handlers();
  switch (open_serial_out()) {
  case serial_out_unavailable:
    exit(3);
  case serial_out_in_use:
    message(MB_ICONERROR, "serialout.txt is in use by another Ostrel running in this folder.\n"
                          "Start this one in a folder of its own.\n");
    exit(3);
  case serial_out_linked:
    message(MB_ICONERROR, "serialout.txt is a symbolic link to a file elsewhere (or to nothing), which Ostrel\n"
                          "does not write through. Remove the link, or start in another folder.\n");
    exit(3);
  }
  if (mysetup()) return 1;

  monitor = "nassys3.nal";
  progname = argv[0];
  for (int c; (c = getopt(argc, argv, "i:m:v")) != -1;) {
    switch (c) {
    case 'i': {
      // A second -i leaves the first stream open and unread.
      FILE *f = open_for_reading(optarg);
      if (!f) {
        // Running on without the input the user asked for would report failure as success.
        message(MB_ICONINFORMATION, "Error opening %s", optarg);
        exit(1);
      }
      serial_in = f;
      serial_input_available = !feof(f);
      if (!serial_input_opened(f, optarg)) exit(1);
      break;
    }
    case 'm':
      monitor = optarg;
      break;
    case 'v':
      verbose = 1;
      break;
    case '?':
    case ':':
      message(MB_ICONERROR, usage, progname);
      exit(1);
    default:
      break;
    }
  }
  if (verbose) message(MB_ICONINFORMATION, "%s", banner);

  load_nascom(monitor);
  load_nascom("basic.nal");
  for (; optind < argc; optind++) load_nascom(argv[optind]);

  end_if_quit_requested();
  start_serial_out();
  start_tapes();
  start_processor();
  mainloop();
  return 0;
}
