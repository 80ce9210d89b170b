// The Nascom 2 memory map, ports and screen: every address range, port
// number, port bit and screen measure of the machine, named once for the
// shell, the core's bus, the tools, the benchmarks and the tests; this is the
// one description of the map, the other files point here. The ROMs have the
// same facts under their own names in roms/nascom.inc; the build compares the
// two (roms/check_map.cmake), and the web page takes its screen size from
// here (src/CMakeLists.txt).
//
//   0000-07FF  monitor ROM    processor stores dropped
//   0800-0BFF  video memory   16 lines of 64 bytes, columns 10-57 shown;
//                             line 15 is the window's top row
//   0C00       the monitor's copy of port 0, first byte of its workspace
//   0C01-DFFF  RAM the processor writes directly
//   E000       stored (the bound of the writable range is E000 itself)
//   E001-FFFF  BASIC ROM      processor stores dropped
//
//   port 0  out: keyboard strobes (bits 0, 1) and the tape LED (bit 4)
//           in:  the selected row of the key matrix, active low
//   port 1  serial data         port 2  serial status (in)
//
//   window row  0  <- line 15   0x0BCA-0x0BF9   (the top line is the last in memory)
//   window row  1  <- line 0    0x080A-0x0839
//   ...
//   window row 15  <- line 14   0x0B8A-0x0BB9
//
// The screen is 48 x 16 cells of 8 x 15 pixels, touching: 384 x 240. A glyph
// of the character generator is 8 x 16; its row 15 is never shown.
#pragma once

// ---- memory ----
constexpr unsigned monitor_rom_first = 0x0000, monitor_rom_last = 0x07FF;
constexpr unsigned monitor_rom_size = monitor_rom_last - monitor_rom_first + 1;
constexpr unsigned video_first = 0x0800, video_last = 0x0BFF;
constexpr unsigned video_size = video_last - video_first + 1;
constexpr unsigned video_line_bytes = 64;              // one line of video memory
constexpr unsigned video_lines = 16;                   // lines 0-15, 15 shown at the top
constexpr unsigned video_first_column = 10;            // first shown column of a line
constexpr unsigned video_columns = 48;                 // shown columns per line
constexpr unsigned video_top_line = 15;                // the line the window shows first
constexpr unsigned video_top_line_first = video_first + video_line_bytes * video_top_line;
constexpr unsigned port0_copy = 0x0C00;                // the monitor's copy of port 0
// The processor stores straight into this window; it starts above the
// monitor's port 0 copy and ends below the BASIC ROM.
constexpr unsigned direct_store_first = 0x0C01, direct_store_last = 0xDFFF;
// Every processor store inside this range lands; outside it is ROM.
constexpr unsigned writable_first = 0x0800, writable_last = 0xE000;
constexpr unsigned basic_rom_first = 0xE000, basic_rom_last = 0xFFFF;

// ---- ports ----
constexpr int port_keyboard = 0;                       // key rows in, strobes and LED out
constexpr int port_serial_data = 1;                    // serial data, both ways
constexpr int port_serial_status = 2;                  // serial status, in
constexpr unsigned port0_next_row = 0x01;              // falling: next keyboard row
constexpr unsigned port0_first_row = 0x02;             // falling: back to row 0
constexpr unsigned port0_tape_led = 0x10;              // the drive LED, gates serial input
constexpr unsigned status_byte_waiting = 0x80;         // port 2: serial input has a byte
constexpr unsigned status_sender_free = 0x40;          // port 2: the transmitter is free

// ---- key matrix ----
constexpr int key_rows = 10;                           // rows 0-9 the counter can select
constexpr int last_key_row = key_rows - 1;             // the row counter stops here

// ---- screen ----
constexpr int cell_width = 8;                          // pixels of a character cell, across
constexpr int cell_height = 15;                        // and down: a glyph's rows 0-14
constexpr int glyph_rows = 16;                         // rows of a glyph in the character generator
constexpr int screen_width = video_columns * cell_width;   // 384: a row of cells
constexpr int screen_height = video_lines * cell_height;   // 240: a cell for every line

// The video memory address that window row `row`, column `col` shows.
constexpr unsigned video_cell(unsigned row, unsigned col) {
  return video_first + video_line_bytes * ((row + video_top_line) % video_lines) + video_first_column + col;
}
