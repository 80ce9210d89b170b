// The key queue's typing rate: a BASIC listing typed with type_text into the
// real monitor and BASIC on a bare machine, at the emulator's pace (a slice
// of 900 instructions is a millisecond). The queue gives the machine a key
// change only after two whole scans of the matrix, so this is the fastest
// rate at which no character is lost; the listing is then RUN and checked.
//
//   paste_bench [listing [monitor.nal [basic.nal]]]
//       (default: tests/web/listing.bas and the images built)
#include <cstdio>
#include <string>

#include "machine_session.h"

void look_for_window_close() {}

namespace {

std::string listing;
long slices, typing_from, typing_to;
int phase;

int slice() {
  slices++;
  key_slice();
  if (slices == 600000) ram_set(0x0000, 0x76);  // ten minutes: something is wrong; a reset to a HALT ends it
  if (slices > 600000) return 1;
  if (keys_waiting()) return 0;
  switch (phase) {
  case 0:  // the monitor is up: into BASIC
    if (slices == 300) type_text("J\n"), phase++;
    break;
  case 1:  // J typed: BASIC greets, then the listing
    typing_from = slices + 500;
    phase++;
    break;
  case 2:
    if (slices >= typing_from) type_text(listing.c_str()), typing_from = slices, phase++;
    break;
  case 3:  // typed: run it (a key typed while it runs would go to its break check)
    typing_to = slices;
    type_text("RUN\n");
    phase++;
    break;
  case 4:  // then a HALT ends the run
    if (slices > typing_to + 5000) type_text(basic_halt_tail.c_str()), phase++;
    break;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const char *text = argc > 1 ? argv[1] : LISTING;
  FILE *f = open_for_reading(text);
  if (!f) {
    fprintf(stderr, "cannot read %s\n", text);
    return 1;
  }
  for (int c; (c = fgetc(f)) != EOF;) listing += (char)c;
  fclose(f);
  clear_machine();
  clear_processor();
  if (!load_image_file(argc > 2 ? argv[2] : MONITOR_NAL) || !load_image_file(argc > 3 ? argv[3] : BASIC_NAL)) {
    fprintf(stderr, "cannot read the images\n");
    return 1;
  }
  simz80(0, 900, slice);
  // The run's last lines on the screen (the rows below the title): "DONE!" and no error.
  std::string screen;
  for (unsigned row = 1; row < video_lines; row++) {
    for (unsigned c = 0; c < video_columns; c++) screen += (char)ram_get(video_cell(row, c));
    screen += '\n';
  }
  bool ran = screen.find("DONE!") != std::string::npos && screen.find("ERROR") == std::string::npos;
  double seconds = (typing_to - typing_from) / 1000.0;
  printf("%zu characters typed in %.2f s of machine time: %.0f characters a second; the listing %s\n",
         listing.size(), seconds, listing.size() / seconds, ran ? "ran" : "did not run");
  if (!ran) printf("%s", screen.c_str());
  return ran ? 0 : 1;
}
