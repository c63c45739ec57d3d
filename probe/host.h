// The probe's line to the outside: semihosting, which every board of an emulator has.
#pragma once

// Writes "probe: ", the formatted text and a line end.
void report(const char* format, ...);

[[noreturn]] void stop_machine();
