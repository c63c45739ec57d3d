// Runs of bytes, and numbers stored in them at any alignment.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

using Bytes = std::span<const uint8_t>;
using WritableBytes = std::span<uint8_t>;

template <typename T>
T load_little_endian(const uint8_t* bytes) {
  static_assert(std::endian::native == std::endian::little);
  T value;
  memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
Bytes bytes_of(const T& object) {
  return {reinterpret_cast<const uint8_t*>(&object), sizeof object};
}

// The bytes behind the fixed part of a record.
template <typename Record>
auto* bytes_after(Record* record) {
  using Unit = std::conditional_t<std::is_const_v<Record>, const uint8_t, uint8_t>;
  return reinterpret_cast<Unit*>(record + 1);
}
