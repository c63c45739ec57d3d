#include "uefi/text/char_class.h"

namespace {

constexpr uint8_t no_break_space = 0xa0;
constexpr uint8_t multiplication_sign = 0xd7;
constexpr uint8_t division_sign = 0xf7;

constexpr unsigned classify(uint8_t c) {
  const auto in = [c](uint8_t first, uint8_t last) { return c >= first && c <= last; };
  const unsigned hex = in('A', 'F') || in('a', 'f') ? class_hex_letter : 0;

  if (c == ' ' || c == no_break_space) return class_blank | class_space;
  if (in('\t', '\r')) return class_blank | class_control;
  if (c < ' ' || c == u'\x7f') return class_control;
  if (in(u'\x80', u'\x9f')) return 0;
  if (in('0', '9')) return class_digit;
  if (c == multiplication_sign || c == division_sign) return class_punctuation;
  if (in('A', 'Z') || in(u'À', u'Þ')) return class_upper | hex;
  if (in('a', 'z') || in(u'ß', u'ÿ')) return class_lower | hex;
  return class_punctuation;
}

}  // namespace

constexpr std::array<uint8_t, 256> char_class_table = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned c = 0; c < table.size(); ++c) {
    table[c] = static_cast<uint8_t>(classify(static_cast<uint8_t>(c)));
  }
  return table;
}();
