// Small Z80 programs, as ".nal" text, that the real-binary tests load as
// their monitor image at 0x0000.
#pragma once

#include <string>

// A "serialout.txt" left by an earlier run, for the tests of what a new
// start keeps of it.
inline const std::string previous = "the last session's transcript\n";

// LD A,'H' / OUT (1),A / LD A,'i' / OUT (1),A / LD A,0AH / OUT (1),A, then ...
inline const std::string says_hi = "0000 3E 48 D3 01 3E 69 D3 01\n0008 3E 0A D3 01";
// ... JR $
inline const std::string hi_then_loop = says_hi + " 18 FE 00 00\n";
// ... LD A,10H / OUT (0),A (drive LED on) / loop: IN A,(1) / JR loop
inline const std::string hi_then_read_tape = says_hi + " 3E 10 D3 00\n0010 DB 01 18 FC 00 00 00 00\n";

// 128 KiB to port 1, the bytes 00 FF FE ... over and over (LD D,2 / LD BC,0 /
// LD A,B / OUT (1),A / DJNZ / DEC C / JR NZ / DEC D / JR NZ), then HALT.
inline const std::string floods_serial =
    "0000 16 02 01 00 00 78 D3 01\n0008 10 FB 0D 20 F8 15 20 F2\n0010 76 00 00 00 00 00 00 00\n";

// Three times the drive LED on and off (OUT (0) of 10H, then of XOR A): 'A'
// sent the first time, nothing the second, 'B' and LF the third; then HALT.
inline const std::string records_a_pulse_then_b =
    "0000 3E 10 D3 00 3E 41 D3 01\n0008 AF D3 00 3E 10 D3 00 AF\n0010 D3 00 3E 10 D3 00 3E 42\n"
    "0018 D3 01 3E 0A D3 01 AF D3\n0020 00 76 00 00 00 00 00 00\n";

// Drive LED on, then every byte of the tape back out on port 1 until the
// tape ends, then HALT (LD A,10H / OUT (0),A / loop: IN A,(2) / RLA /
// JR NC,end / IN A,(1) / LD B,A / IN A,(2) / RLA / JR NC,end (that read was
// the end) / LD A,B / OUT (1),A / JR loop / end: HALT).
inline const std::string echoes_tape =
    "0000 3E 10 D3 00 DB 02 17 30\n0008 0D DB 01 47 DB 02 17 30\n0010 05 78 D3 01 18 EE 76 00\n";
