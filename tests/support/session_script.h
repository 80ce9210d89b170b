// The scripts that sessions are typed from: the monitor's script mode reads
// them with -i. Each ends by running a HALT, so that the run ends when the
// emulated processor stops. Header only, for the benchmark as well, which
// runs its sessions on the machine in-process.
#pragma once

#include <string>

// The last lines of a monitor session: a HALT at 1F00, run. With no window
// the HALT ends the program: the transcript ends "> E 1F00".
inline const std::string monitor_halt_tail = "M 1F00\n76\n.\nE 1F00\n";

// The last line of a BASIC session: a HALT poked into free RAM at D000 and called.
inline const std::string basic_halt_tail = "POKE &D000,118:X=USR(&D000)\n";

// A BASIC session: J at the monitor, the lines typed at BASIC's prompt, the tail.
inline std::string basic_script(const std::string &lines, const std::string &tail = basic_halt_tail) {
  return "J\n" + lines + tail;
}
