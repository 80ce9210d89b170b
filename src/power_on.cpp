// The machine at power-on: clear_machine puts memory, the ports, the key
// matrix and the settings back to the state the program starts in. The
// program starts there by itself (its globals start at zero); tests and the
// benchmark call this to begin again from a clean machine. The processor's
// registers have their own reset, clear_processor in simz80.h.
#include "ostrel.h"
#include "msgbox.h"

void clear_machine() {
  clear_ram();
  clear_keyboard();
  framebuffer_generation.store(0, std::memory_order_relaxed);
  reset.store(0, std::memory_order_relaxed);
  port0 = 0;
  keyp = 0;
  tape_led = 0;
  serial_in = nullptr;
  serial_input_available = 0;
  restart_serial_input();
  verbose = 0;
}
