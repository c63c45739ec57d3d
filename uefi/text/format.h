// The stub's printf. It has the flags - 0 + space #, width, precision, the lengths hh h l ll and
// the conversions d i u o x X p c s. An l number has 32 bits; %ls and %lc take UTF-16 and give
// UTF-8, never part of a character. Any other conversion ends the text.
#pragma once

#include <cstdarg>
#include <cstdint>

// Both store what fits, with a NUL, and return the length of the whole text.
int stub_vsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments);
int stub_snprintf(char* buffer, uint32_t size, const char* format, ...);
