#include "boot/halt.h"

#include "boot/char_out.h"

// Not inlined, so that one breakpoint catches every halt.
[[gnu::noinline]] void halt_with_message(const char* text) {
  boot_text_out("\n\n");
  boot_text_out(text);
  boot_text_out("\n\n -- System halted");

  // With no console, this is how the reason is read: a debugger attached later finds it in r0.
  register const char* r0 asm("r0") = text;
  for (;;) asm volatile("" : : "r"(r0));
}

void report_division_by_zero() { halt_with_message("Attempting division by 0!"); }

void report_buffer_overflow() { halt_with_message("detected buffer overflow"); }
