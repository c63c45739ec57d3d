#include "uefi/text/numbers.h"

#include <algorithm>
#include <string_view>

#include "uefi/text/char_class.h"

namespace {

bool is_hex_digit(char c) { return has_class(c, class_digit | class_hex_letter); }

bool has_hex_prefix(const char* text) { return text[0] == '0' && to_lower(text[1]) == 'x'; }

unsigned guess_base(const char* text) {
  if (has_hex_prefix(text) && is_hex_digit(text[2])) return 16;
  return text[0] == '0' ? 8 : 10;
}

unsigned digit_value(char c) {
  return static_cast<unsigned>(is_digit(c) ? c - '0' : to_lower(c) - 'a' + 10);
}

// The array of take_int_list.
struct int_list {
  int32_t* values;
  int slots;
  int64_t count = 0;

  bool is_full() const { return slots != 0 && count + 1 >= slots; }

  void add_run(int64_t first, int64_t limit) {
    if (slots == 0) {
      count += limit - first;
      return;
    }
    for (; first < limit && !is_full(); ++first) values[++count] = static_cast<int32_t>(first);
  }
};

}  // namespace

uint64_t str_to_u64(const char* text, const char** end, unsigned base) {
  if (base == base_from_prefix) base = guess_base(text);
  if (base == 16 && has_hex_prefix(text)) text += 2;

  uint64_t value = 0;
  for (; is_hex_digit(*text) && digit_value(*text) < base; ++text) {
    value = value * base + digit_value(*text);
  }
  if (end) *end = text;
  return value;
}

int32_t str_to_long(const char* text, const char** end, unsigned base) {
  return static_cast<int32_t>(*text == '-' ? -str_to_u64(text + 1, end, base)
                                           : str_to_u64(text, end, base));
}

uint64_t parse_size_suffixed(const char* text, const char** end) {
  constexpr std::string_view suffixes = "kmgtpe";
  constexpr unsigned bits_per_step = 10;

  uint64_t size = str_to_u64(text, &text, base_from_prefix);
  if (const size_t step = suffixes.find(to_lower(*text)); step != std::string_view::npos) {
    size <<= (step + 1) * bits_per_step;
    ++text;
  }
  if (end) *end = text;
  return size;
}

IntOption take_int_option(const char*& cursor, int32_t* value) {
  if (!cursor || !is_digit(cursor[*cursor == '-' ? 1 : 0])) return no_int;

  const int32_t number = str_to_long(cursor, &cursor, base_from_prefix);
  if (value) *value = number;
  if (*cursor == '-') return int_before_minus;
  if (*cursor != ',') return last_int;
  ++cursor;
  return int_before_comma;
}

const char* take_int_list(const char* text, int slots, int32_t* values) {
  int_list list = {values, slots};
  for (IntOption found = int_before_comma; found != last_int && !list.is_full();) {
    int32_t first = 0;
    found = take_int_option(text, &first);
    if (found == no_int) break;

    // A range's last number is left to be read again, as the next item.
    const int64_t limit = found == int_before_minus ? str_to_long(++text, nullptr, base_from_prefix)
                                                    : int64_t{first} + 1;
    if (limit < first) break;
    list.add_run(first, limit);
  }
  values[0] = static_cast<int32_t>(std::min<int64_t>(list.count, INT32_MAX));
  return text;
}
