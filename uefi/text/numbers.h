// Readers of numbers in text. None skips blanks or reports an error: each stops at the first byte
// that it cannot use, and tells where through `end`, which may be null.
#pragma once

#include <cstdint>

// Takes the base from the text: 0x for 16, a leading 0 for 8, otherwise 10.
inline constexpr unsigned base_from_prefix = 0;

// Wraps on overflow.
uint64_t str_to_u64(const char* text, const char** end, unsigned base);

// The low 32 bits, negated after a minus sign.
int32_t str_to_long(const char* text, const char** end, unsigned base);

// A number, scaled by a suffix K, M, G, T, P or E in either case.
uint64_t parse_size_suffixed(const char* text, const char** end);

enum IntOption {
  no_int = 0,
  last_int = 1,
  int_before_comma = 2,  // The cursor is past the comma.
  int_before_minus = 3,  // The cursor is at the minus sign.
};

// Reads a number at the cursor, which may be null, into `value`, which may be null.
IntOption take_int_option(const char*& cursor, int32_t* value);

// Reads a list such as "1,4-6" into values[1] and on, as far as there are slots, and puts the
// number stored in values[0]. With no slots it only counts. Returns where it stopped.
const char* take_int_list(const char* text, int slots, int32_t* values);
