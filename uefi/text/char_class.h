// The classes of the characters of ISO 8859-1, in which 0x80 to 0x9f have none.
#pragma once

#include <array>
#include <cstdint>

enum CharClass : uint8_t {
  class_upper = 0x01,
  class_lower = 0x02,
  class_digit = 0x04,
  class_control = 0x08,
  class_punctuation = 0x10,
  class_blank = 0x20,
  class_hex_letter = 0x40,
  class_space = 0x80,
};

extern const std::array<uint8_t, 256> char_class_table;

inline bool has_class(char c, unsigned classes) {
  return (char_class_table[static_cast<uint8_t>(c)] & classes) != 0;
}

inline bool is_blank(char c) { return has_class(c, class_blank); }

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Right for letters, and leaves digits as they are.
constexpr char to_lower(char c) { return static_cast<char>(c | ('a' - 'A')); }

template <typename Char>
Char* skip_blanks(Char* text) {
  while (is_blank(*text)) ++text;
  return text;
}
