// What stands between a percent sign and the end of its conversion in a format.
#pragma once

#include <cstdarg>
#include <cstdint>

// In a record, because a bare va_list cannot be passed by reference everywhere.
struct argument_list {
  va_list values;

  template <typename T>
  T take() {
    return va_arg(values, T);  // NOLINT(clang-analyzer-valist.Uninitialized): the caller starts it
  }
};

enum class Length : uint8_t { none, hh, h, l, ll };

struct conversion {
  bool left_justify = false;
  bool zero_fill = false;
  bool plus_sign = false;
  bool space_sign = false;
  bool alternate_form = false;
  uint32_t width = 0;
  int precision = -1;  // Negative for none.
  Length length = Length::none;
  char letter = '\0';

  uint32_t precision_or(uint32_t fallback) const {
    return precision < 0 ? fallback : static_cast<uint32_t>(precision);
  }
};

// The cursor starts behind the percent sign and ends behind the letter, whatever that is.
conversion take_conversion(const char*& cursor, argument_list& arguments);
