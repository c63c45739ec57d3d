#include "uefi/text/unicode.h"

#include <bit>

namespace {

constexpr char32_t replacement_character = 0xfffd;
constexpr char32_t first_of_three_bytes = 0x800;
constexpr char32_t first_supplementary = 0x10000;
constexpr char32_t last_character = 0x10ffff;

// A surrogate carries ten bits.
constexpr char32_t high_surrogate_base = 0xd800;
constexpr char32_t low_surrogate_base = 0xdc00;
constexpr unsigned surrogate_bits = 10;
constexpr char32_t surrogate_mask = (1 << surrogate_bits) - 1;

// A lead byte starts with as many ones as its sequence has bytes; the others carry six bits each.
constexpr unsigned continuation_bits = 6;
constexpr char32_t continuation_mask = (1 << continuation_bits) - 1;
constexpr char32_t continuation_mark = 0x80;

constexpr char32_t lead_mask(unsigned size) { return UINT8_MAX >> size; }

bool is_low_surrogate(char32_t unit) { return (unit & ~surrogate_mask) == low_surrogate_base; }

bool is_surrogate(char32_t c) { return is_high_surrogate(c) || is_low_surrogate(c); }

}  // namespace

bool is_high_surrogate(char32_t unit) { return (unit & ~surrogate_mask) == high_surrogate_base; }

unsigned utf8_size(char32_t c) {
  if (is_ascii(c)) return 1;
  if (c < first_of_three_bytes) return 2;
  return c < first_supplementary ? 3 : 4;
}

char32_t take_utf8(const char*& cursor) {
  const auto lead = static_cast<uint8_t>(*cursor++);
  const auto size = static_cast<unsigned>(std::countl_one(lead));
  if (size < 2 || size > longest_utf8) return lead;

  char32_t c = lead & lead_mask(size);
  for (unsigned i = 0; i < size - 1; ++i) {
    const auto next = static_cast<uint8_t>(cursor[i]);
    if ((next & ~continuation_mask) != continuation_mark) return lead;
    c = c << continuation_bits | (next & continuation_mask);
  }
  if (c > last_character || is_surrogate(c) || utf8_size(c) != size) return lead;

  cursor += size - 1;
  return c;
}

char32_t take_utf16(const char16_t*& cursor) {
  const char32_t unit = *cursor++;
  if (is_high_surrogate(unit) && is_low_surrogate(*cursor)) {
    const char32_t low = *cursor++;
    return first_supplementary +
           ((unit & surrogate_mask) << surrogate_bits | (low & surrogate_mask));
  }
  return is_surrogate(unit) ? replacement_character : unit;
}

char* put_utf8(char* out, char32_t c) {
  const unsigned size = utf8_size(c);
  for (unsigned i = size - 1; i > 0; --i, c >>= continuation_bits) {
    out[i] = static_cast<char>(continuation_mark | (c & continuation_mask));
  }
  out[0] = static_cast<char>(size == 1 ? c : ~lead_mask(size) | c);
  return out + size;
}

char16_t* put_utf16(char16_t* out, char32_t c) {
  if (c >= first_supplementary) {
    *out++ =
        static_cast<char16_t>(high_surrogate_base + ((c - first_supplementary) >> surrogate_bits));
    c = low_surrogate_base + (c & surrogate_mask);
  }
  *out++ = static_cast<char16_t>(c);
  return out;
}
