#include "boot/halt.h"

#include "boot/char_out.h"

// Not inlined, so that one breakpoint catches every halt.
[[gnu::noinline]] void halt_with_message(const char* text) {
  boot_text_out("\n\n");
  boot_text_out(text);
  boot_text_out("\n\n -- System halted");
  // The text stays in a register, for a debugger that is attached afterwards.
  for (;;) asm volatile("" : : "r"(text));
}

void report_division_by_zero() { halt_with_message("Attempting division by 0!"); }

void report_buffer_overflow() { halt_with_message("detected buffer overflow"); }
