// Physical addresses. The image runs with the MMU off or under a flat mapping, so an address and a
// pointer are the same number.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

using Address = uint32_t;

inline constexpr Address highest_address = UINT32_MAX;

template <typename T = uint8_t>
T* pointer_to(Address address) {
  return reinterpret_cast<T*>(uintptr_t{address});  // NOLINT(performance-no-int-to-ptr)
}

inline Address address_of(const void* pointer) {
  return static_cast<Address>(reinterpret_cast<uintptr_t>(pointer));
}

// `alignment` is a power of two.
template <std::unsigned_integral T>
constexpr T align_down(T value, std::type_identity_t<T> alignment) {
  return value & ~(alignment - 1);
}

// Wraps to 0 when T holds no further multiple.
template <std::unsigned_integral T>
constexpr T align_up(T value, std::type_identity_t<T> alignment) {
  return align_down<T>(value + (alignment - 1), alignment);
}

// A sum made in 64 bits, cut to the most that 32 bits hold.
constexpr uint32_t saturate(uint64_t value) {
  return value > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(value);
}
