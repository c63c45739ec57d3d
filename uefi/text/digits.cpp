#include "uefi/text/digits.h"

#include "uefi/text/char_class.h"

namespace {

// Decimal digits are made in groups of four, from pieces of 16 bits.
constexpr unsigned group_digits = 4;
constexpr uint32_t group_base = 10'000;
constexpr unsigned piece_bits = 16;
constexpr unsigned pieces = 4;

// weights[g][p] is group g of the number 2^(16 p), which one unit of piece p is worth.
constexpr auto weights = [] {
  std::array<std::array<uint16_t, pieces>, pieces> table{};
  for (unsigned piece = 0; piece < pieces; ++piece) {
    uint64_t worth = uint64_t{1} << (piece * piece_bits);
    for (auto& group : table) {
      group[piece] = static_cast<uint16_t>(worth % group_base);
      worth /= group_base;
    }
  }
  return table;
}();

// Divides by multiplying with factor / 2^shift.
template <typename Product>
struct reciprocal {
  Product factor;
  unsigned shift;

  constexpr uint32_t times(uint32_t value) const {
    return static_cast<uint32_t>(value * factor >> shift);
  }
};

// Exact below 16,389.
constexpr reciprocal<uint32_t> one_tenth = {0xccd, 15};

// Exact below 1,128,869,999; no sum of weighted pieces passes 1,125,520,955.
constexpr reciprocal<uint64_t> one_ten_thousandth = {0x346dc5d7, 43};

// Writes a value below 10,000 as the four digits before `end`.
void emit_digits4(char* end, uint32_t value) {
  for (unsigned i = 0; i < group_digits; ++i) {
    const uint32_t rest = one_tenth.times(value);
    *--end = static_cast<char>('0' + (value - rest * 10));
    value = rest;
  }
}

// Writes the lowest group of `value` before `end`, and returns the carry.
uint32_t emit_digits4_div(char* end, uint32_t value) {
  const uint32_t carry = one_ten_thousandth.times(value);
  emit_digits4(end, value - carry * group_base);
  return carry;
}

}  // namespace

std::string_view decimal_digits(DigitBuffer& buffer, uint64_t value) {
  char* first = buffer.end();
  uint32_t carry = 0;
  for (const auto& group : weights) {
    uint32_t sum = carry;
    uint64_t rest = value;
    for (const uint32_t weight : group) {
      sum += weight * static_cast<uint16_t>(rest);
      rest >>= piece_bits;
    }
    carry = emit_digits4_div(first, sum);
    first -= group_digits;
  }
  emit_digits4(first, carry);
  first -= group_digits;

  while (first != buffer.end() && *first == '0') ++first;
  return {first, buffer.end()};
}

std::string_view binary_digits(DigitBuffer& buffer, uint64_t value, unsigned bits_per_digit,
                               bool upper_case) {
  char* first = buffer.end();
  for (; value != 0; value >>= bits_per_digit) {
    const char digit = "0123456789ABCDEF"[value & ((1U << bits_per_digit) - 1)];
    *--first = upper_case ? digit : to_lower(digit);
  }
  return {first, buffer.end()};
}
