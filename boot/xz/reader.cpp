#include "boot/xz/reader.h"

#include <algorithm>

#include "boot/xz/crc32.h"

Bytes Reader::take(size_t count) {
  if (count > bytes_.size() - position_) {
    failed_ = true;
    return {};
  }
  position_ += count;
  return bytes_.subspan(position_ - count, count);
}

uint8_t Reader::byte() {
  const Bytes taken = take(1);
  return taken.empty() ? 0 : taken[0];
}

uint32_t Reader::big_endian16() {
  const uint32_t high = byte();
  return high << 8 | byte();
}

uint32_t Reader::little_endian32() {
  const Bytes taken = take(sizeof(uint32_t));
  return taken.empty() ? 0 : load_little_endian<uint32_t>(taken.data());
}

uint32_t Reader::varint() {
  constexpr unsigned digit_bits = 7;
  constexpr uint32_t more_follows = 1 << digit_bits;

  uint32_t value = 0;
  for (unsigned shift = 0; shift < 32; shift += digit_bits) {
    const uint32_t next = byte();
    const uint32_t digit = next & ~more_follows;
    const bool is_needless = next == 0 && shift != 0;
    if (is_needless || digit > UINT32_MAX >> shift) break;
    value |= digit << shift;
    if (next == digit) return value;
  }
  failed_ = true;
  return 0;
}

bool Reader::take_exactly(Bytes expected) {
  return std::ranges::equal(take(expected.size()), expected) && !failed_;
}

bool Reader::take_padding() {
  while (position_ % xz_alignment != 0 && !failed_) {
    if (byte() != 0) return false;
  }
  return !failed_;
}

bool Reader::take_crc32(uint32_t expected) { return little_endian32() == expected && !failed_; }

bool Reader::take_crc32_since(size_t start) {
  return take_crc32(xz_crc32(bytes_.subspan(start, position_ - start)));
}
