#include "uefi/text/format.h"

#include <algorithm>
#include <cstring>

#include "uefi/text/conversion.h"
#include "uefi/text/digits.h"
#include "uefi/text/unicode.h"

namespace {

constexpr uint32_t no_limit = INT32_MAX;
constexpr uint32_t pointer_digits = 8;
constexpr unsigned octal_bits = 3;
constexpr unsigned hex_bits = 4;

// Counts every byte, and stores those that fit.
class Output {
 public:
  Output(char* buffer, uint32_t size) : buffer_(buffer), size_(size) {}

  void put(char byte) {
    if (position_ < size_) buffer_[position_] = byte;
    ++position_;
  }

  void put(std::string_view text) {
    for (const char byte : text) put(byte);
  }

  // Repeats `byte` until something of `length` would take up `width`.
  void pad(char byte, size_t length, size_t width) {
    for (; length < width; ++length) put(byte);
  }

  // Stores a character whole, or else ends the stored text before it.
  void put_character(char32_t c) {
    const unsigned size = utf8_size(c);
    if (position_ + size < size_) {
      put_utf8(buffer_ + position_, c);
    } else if (position_ < size_) {
      buffer_[position_] = '\0';
    }
    position_ += size;
  }

  int finish() {
    if (size_ > 0) buffer_[std::min(position_, size_ - 1)] = '\0';
    return static_cast<int>(position_);
  }

 private:
  char* buffer_;
  uint32_t size_;
  uint32_t position_ = 0;
};

// Runs `put_body`, which puts `length` bytes, with spaces on one side up to the width.
template <typename PutBody>
void put_field(Output& out, const conversion& spec, size_t length, PutBody put_body) {
  if (!spec.left_justify) out.pad(' ', length, spec.width);
  put_body();
  if (spec.left_justify) out.pad(' ', length, spec.width);
}

void put_text(Output& out, const conversion& spec, std::string_view text) {
  put_field(out, spec, text.size(), [&] { out.put(text); });
}

// The UTF-8 size of as many whole characters as `limit` has room for.
uint32_t measure_utf16(const char16_t* text, uint32_t limit) {
  uint32_t size = 0;
  while (size < limit && *text != u'\0') {
    // The text need not go on past the limit, so look for a second half only if it could be used.
    if (is_high_surrogate(*text) && limit - size < longest_utf8) break;
    const unsigned next = utf8_size(take_utf16(text));
    if (next > limit - size) break;
    size += next;
  }
  return size;
}

void put_utf16_text(Output& out, const conversion& spec, const char16_t* text, uint32_t limit) {
  const uint32_t size = measure_utf16(text, limit);
  put_field(out, spec, size, [&] {
    for (uint32_t done = 0; done < size;) {
      const char32_t c = take_utf16(text);
      out.put_character(c);
      done += utf8_size(c);
    }
  });
}

void convert_string(Output& out, const conversion& spec, const void* string) {
  const uint32_t limit = spec.precision_or(no_limit);
  if (!string) {
    constexpr std::string_view null_text = "(null)";
    put_text(out, spec, limit >= null_text.size() ? null_text : std::string_view());
  } else if (spec.length == Length::l) {
    put_utf16_text(out, spec, static_cast<const char16_t*>(string), limit);
  } else {
    const auto* text = static_cast<const char*>(string);
    put_text(out, spec, {text, strnlen(text, limit)});
  }
}

void convert_character(Output& out, const conversion& spec, int value) {
  if (spec.length == Length::l) {
    const std::array<char16_t, 2> text = {static_cast<char16_t>(value), u'\0'};
    put_utf16_text(out, spec, text.data(), no_limit);
  } else {
    const auto byte = static_cast<char>(value);
    put_text(out, spec, {&byte, 1});
  }
}

// `lead` is a sign or a base prefix; zeros stand between it and the digits.
void put_number(Output& out, const conversion& spec, std::string_view lead, std::string_view digits,
                size_t least_digits) {
  size_t length = lead.size() + std::max(least_digits, digits.size());
  if (spec.zero_fill && spec.precision < 0 && !spec.left_justify) {
    length = std::max<size_t>(length, spec.width);
  }
  put_field(out, spec, length, [&] {
    out.put(lead);
    out.pad('0', lead.size() + digits.size(), length);
    out.put(digits);
  });
}

uint64_t take_unsigned(Length length, argument_list& arguments) {
  if (length == Length::ll) return arguments.take<uint64_t>();
  const auto value = arguments.take<uint32_t>();
  if (length == Length::hh) return static_cast<uint8_t>(value);
  return length == Length::h ? static_cast<uint16_t>(value) : value;
}

int64_t take_signed(Length length, argument_list& arguments) {
  if (length == Length::ll) return arguments.take<int64_t>();
  const auto value = arguments.take<int32_t>();
  if (length == Length::hh) return static_cast<int8_t>(value);
  return length == Length::h ? static_cast<int16_t>(value) : value;
}

void convert_decimal(Output& out, const conversion& spec, std::string_view sign, uint64_t value) {
  DigitBuffer buffer;
  put_number(out, spec, sign, decimal_digits(buffer, value), spec.precision_or(1));
}

void convert_signed(Output& out, const conversion& spec, int64_t value) {
  const auto bits = static_cast<uint64_t>(value);
  if (value < 0) return convert_decimal(out, spec, "-", -bits);
  if (spec.plus_sign) return convert_decimal(out, spec, "+", bits);
  convert_decimal(out, spec, spec.space_sign ? " " : "", bits);
}

void convert_octal(Output& out, const conversion& spec, uint64_t value) {
  DigitBuffer buffer;
  const std::string_view digits = binary_digits(buffer, value, octal_bits, false);
  const size_t with_leading_zero = spec.alternate_form ? digits.size() + 1 : 0;
  put_number(out, spec, {}, digits, std::max<size_t>(spec.precision_or(1), with_leading_zero));
}

void convert_hex(Output& out, const conversion& spec, uint64_t value, uint32_t least_digits) {
  const bool upper_case = spec.letter == 'X';
  std::string_view prefix;
  if (spec.alternate_form && (value != 0 || least_digits != 0)) prefix = upper_case ? "0X" : "0x";

  DigitBuffer buffer;
  put_number(out, spec, prefix, binary_digits(buffer, value, hex_bits, upper_case), least_digits);
}

// False for a letter that it does not know.
bool convert(Output& out, const conversion& spec, argument_list& arguments) {
  switch (spec.letter) {
    case 'd':
    case 'i': convert_signed(out, spec, take_signed(spec.length, arguments)); return true;
    case 'u': convert_decimal(out, spec, {}, take_unsigned(spec.length, arguments)); return true;
    case 'o': convert_octal(out, spec, take_unsigned(spec.length, arguments)); return true;
    case 'x':
    case 'X':
      convert_hex(out, spec, take_unsigned(spec.length, arguments), spec.precision_or(1));
      return true;
    case 'p':
      convert_hex(out, spec, arguments.take<uint32_t>(), spec.precision_or(pointer_digits));
      return true;
    case 'c': convert_character(out, spec, arguments.take<int>()); return true;
    case 's': convert_string(out, spec, arguments.take<const void*>()); return true;
    default: return false;
  }
}

}  // namespace

int stub_vsnprintf(char* buffer, uint32_t size, const char* format, va_list arguments) {
  Output out(buffer, size);
  argument_list remaining;
  va_copy(remaining.values, arguments);
  while (*format != '\0') {
    const char byte = *format++;
    if (byte != '%') {
      out.put(byte);
    } else if (*format == '%') {
      out.put(*format++);
    } else if (!convert(out, take_conversion(format, remaining), remaining)) {
      break;
    }
  }
  va_end(remaining.values);
  return out.finish();
}

int stub_snprintf(char* buffer, uint32_t size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int length = stub_vsnprintf(buffer, size, format, arguments);
  va_end(arguments);
  return length;
}
