#include "boot/xz/crc32.h"

#include <array>
#include <climits>
#include <memory>

#include "boot/xz/xz.h"
#include "include/address.h"

// Filled at run time: in the bss it costs the file nothing.
std::array<uint32_t, 1 << CHAR_BIT> xz_crc32_table;

namespace {

constexpr uint32_t reflected_polynomial = 0xedb88320;
constexpr size_t word_size = sizeof(uint32_t);

uint32_t shift_byte_out(uint32_t crc) {
  return xz_crc32_table[static_cast<uint8_t>(crc)] ^ (crc >> CHAR_BIT);
}

}  // namespace

void xz_crc32_init() {
  for (uint32_t byte = 0; byte < xz_crc32_table.size(); ++byte) {
    uint32_t crc = byte;
    for (int bit = 0; bit < CHAR_BIT; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1) != 0 ? reflected_polynomial : 0);
    }
    xz_crc32_table[byte] = crc;
  }
}

uint32_t xz_crc32(Bytes bytes, uint32_t crc) {
  const uint8_t* next = bytes.data();
  const uint8_t* const end = next + bytes.size();

  crc = ~crc;
  while (next != end && address_of(next) % word_size != 0) crc = shift_byte_out(crc ^ *next++);

  // The whole kernel passes through this loop.
  const uint8_t* const words_end = next + align_down(static_cast<size_t>(end - next), word_size);
  for (; next != words_end; next += word_size) {
    crc ^= load_little_endian<uint32_t>(std::assume_aligned<word_size>(next));
    crc = shift_byte_out(shift_byte_out(shift_byte_out(shift_byte_out(crc))));
  }

  while (next != end) crc = shift_byte_out(crc ^ *next++);
  return ~crc;
}
