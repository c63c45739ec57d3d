#include "uefi/text/conversion.h"

#include "uefi/text/char_class.h"

namespace {

bool take_if(const char*& cursor, char wanted) {
  if (*cursor != wanted) return false;
  ++cursor;
  return true;
}

void take_flags(const char*& cursor, conversion& spec) {
  for (;; ++cursor) {
    switch (*cursor) {
      case '-': spec.left_justify = true; break;
      case '0': spec.zero_fill = true; break;
      case '+': spec.plus_sign = true; break;
      case ' ': spec.space_sign = true; break;
      case '#': spec.alternate_form = true; break;
      default: return;
    }
  }
}

// Digits, or an asterisk for the next argument; otherwise 0.
int take_format_number(const char*& cursor, argument_list& arguments) {
  if (take_if(cursor, '*')) return arguments.take<int>();

  uint32_t value = 0;
  while (is_digit(*cursor)) value = value * 10 + static_cast<uint32_t>(*cursor++ - '0');
  return static_cast<int>(value);
}

Length take_length(const char*& cursor) {
  if (take_if(cursor, 'h')) return take_if(cursor, 'h') ? Length::hh : Length::h;
  if (take_if(cursor, 'l')) return take_if(cursor, 'l') ? Length::ll : Length::l;
  return Length::none;
}

}  // namespace

conversion take_conversion(const char*& cursor, argument_list& arguments) {
  conversion spec;
  take_flags(cursor, spec);

  const int width = take_format_number(cursor, arguments);
  spec.width = static_cast<uint32_t>(width);
  if (width < 0) {
    spec.left_justify = true;
    spec.width = -spec.width;
  }

  if (take_if(cursor, '.')) spec.precision = take_format_number(cursor, arguments);
  spec.length = take_length(cursor);
  spec.letter = *cursor++;
  return spec;
}
