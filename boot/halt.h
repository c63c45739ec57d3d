// Where every fatal error ends. None of this uses the GOT, so the UEFI stub may end here too.
#pragma once

extern "C" {

[[noreturn]] void halt_with_message(const char* text);

// Called by the libraries, through image/library_hooks.S.
[[noreturn]] void report_division_by_zero();
[[noreturn]] void report_buffer_overflow();
}
