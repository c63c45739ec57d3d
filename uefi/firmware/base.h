// The UEFI Specification's basic types, as they are on 32-bit ARM.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

using Uintn = uint32_t;
using Handle = void*;
using Event = void*;

// A member that the stub does not use, and that only keeps the later ones in their places.
using Unused = void*;

using Status = uint32_t;

inline constexpr Status EFI_ERROR_BIT = 0x80000000;
inline constexpr Status EFI_SUCCESS = 0;
inline constexpr Status EFI_LOAD_ERROR = EFI_ERROR_BIT | 1;
inline constexpr Status EFI_INVALID_PARAMETER = EFI_ERROR_BIT | 2;
inline constexpr Status EFI_UNSUPPORTED = EFI_ERROR_BIT | 3;
inline constexpr Status EFI_BUFFER_TOO_SMALL = EFI_ERROR_BIT | 5;
inline constexpr Status EFI_NOT_READY = EFI_ERROR_BIT | 6;
inline constexpr Status EFI_OUT_OF_RESOURCES = EFI_ERROR_BIT | 9;
inline constexpr Status EFI_NOT_FOUND = EFI_ERROR_BIT | 14;
inline constexpr Status EFI_TIMEOUT = EFI_ERROR_BIT | 18;

constexpr bool failed(Status status) { return status != EFI_SUCCESS; }

struct Guid {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  std::array<uint8_t, 8> Data4;

  bool operator==(const Guid& other) const { return memcmp(this, &other, sizeof other) == 0; }
};

// "5b1b31a1-9562-11d2-8e3f-00a0c969723b"_guid
consteval Guid operator""_guid(const char* text, size_t /*length*/) {
  const auto take = [&text]<typename T>(T& field) {
    if (*text == '-') ++text;
    for (size_t digit = 0; digit < 2 * sizeof field; ++digit) {
      field = static_cast<T>(field * 16 + std::string_view("0123456789abcdef").find(*text++));
    }
  };
  Guid guid{};
  take(guid.Data1);
  take(guid.Data2);
  take(guid.Data3);
  for (uint8_t& byte : guid.Data4) take(byte);
  return guid;
}

// The start of each node of a device path, which has no alignment.
struct [[gnu::packed]] EFI_DEVICE_PATH {
  uint8_t Type;
  uint8_t SubType;
  uint16_t Length;
};

inline constexpr uint8_t MEDIA_DEVICE_PATH = 4;
inline constexpr uint8_t MEDIA_VENDOR_DP = 3;
inline constexpr uint8_t MEDIA_FILEPATH_DP = 4;
inline constexpr uint8_t END_DEVICE_PATH_TYPE = 0x7f;
inline constexpr uint8_t END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xff;

// Pins a layout that the firmware or the kernel relies on. Where pointers have 64 bits there is
// neither, only a simulation that shares these declarations.
#define ASSERT_ARM_LAYOUT(condition) static_assert(sizeof(void*) != 4 || (condition))
