// The digits of a 64-bit number, without division: the processor may have no instruction for it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

inline constexpr size_t most_digits = 22;  // 64 bits in octal.
using DigitBuffer = std::array<char, most_digits>;

// Both give no leading zeros, and so no digits at all for 0.

std::string_view decimal_digits(DigitBuffer& buffer, uint64_t value);

std::string_view binary_digits(DigitBuffer& buffer, uint64_t value, unsigned bits_per_digit,
                               bool upper_case);
