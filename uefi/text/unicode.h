// Single characters to and from UTF-8 and UTF-16.
#pragma once

#include <cstdint>

inline constexpr unsigned longest_utf8 = 4;

constexpr bool is_ascii(char32_t c) { return c <= U'\x7f'; }
bool is_high_surrogate(char32_t unit);

unsigned utf8_size(char32_t c);

// The readers move the cursor past one character.

// A byte that starts no valid sequence stands for the ISO 8859-1 character of that value.
char32_t take_utf8(const char*& cursor);

// Half a surrogate pair stands for U+FFFD. Reads a second unit only after a high surrogate.
char32_t take_utf16(const char16_t*& cursor);

// The writers return the end of what they wrote.

char* put_utf8(char* out, char32_t c);
char16_t* put_utf16(char16_t* out, char32_t c);
