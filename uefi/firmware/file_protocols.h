// The UEFI protocols through which files are found and read.
#pragma once

#include "uefi/firmware/base.h"

inline constexpr uint64_t EFI_FILE_MODE_READ = 1;

constexpr Guid EFI_FILE_INFO_ID = "09576e92-6d3f-11d2-8e39-00a0c969723b"_guid;

// The fixed part; the file's name follows it.
struct EFI_FILE_INFO {
  using Time = std::array<uint32_t, 4>;

  uint64_t Size, FileSize, PhysicalSize;
  Time CreateTime, LastAccessTime, ModificationTime;
  uint64_t Attribute;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_FILE_INFO) == 80);

struct EFI_FILE_PROTOCOL {
  uint64_t Revision;
  Status (*Open)(EFI_FILE_PROTOCOL*, EFI_FILE_PROTOCOL** file, const char16_t* name, uint64_t mode,
                 uint64_t attributes);
  Status (*Close)(EFI_FILE_PROTOCOL*);
  Unused Delete;
  Status (*Read)(EFI_FILE_PROTOCOL*, Uintn* size, void* buffer);
  Unused Write, GetPosition, SetPosition;
  Status (*GetInfo)(EFI_FILE_PROTOCOL*, const Guid* type, Uintn* size, void* buffer);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_FILE_PROTOCOL, GetInfo) == 36);

constexpr Guid EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = "964e5b22-6459-11d2-8e39-00a0c969723b"_guid;

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  static constexpr const Guid& guid = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID;

  uint64_t Revision;
  Status (*OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL*, EFI_FILE_PROTOCOL** root);
};

constexpr Guid EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID =
    "05c99a21-c70f-4ad2-8a5f-35df3343f51e"_guid;

struct EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
  static constexpr const Guid& guid = EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL_GUID;

  Unused ConvertTextToDeviceNode;
  EFI_DEVICE_PATH* (*ConvertTextToDevicePath)(const char16_t* text);
};

constexpr Guid EFI_LOAD_FILE2_PROTOCOL_GUID = "4006c0c1-fcb3-403e-996d-4a6c8724e06d"_guid;

struct EFI_LOAD_FILE2_PROTOCOL {
  static constexpr const Guid& guid = EFI_LOAD_FILE2_PROTOCOL_GUID;

  Status (*LoadFile)(EFI_LOAD_FILE2_PROTOCOL*, const EFI_DEVICE_PATH* path, bool boot_policy,
                     Uintn* size, void* buffer);
};
