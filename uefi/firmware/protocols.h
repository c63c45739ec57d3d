// The UEFI protocols that need no file of their own. Each protocol type knows its GUID.
#pragma once

#include "uefi/firmware/base.h"

constexpr Guid EFI_LOADED_IMAGE_PROTOCOL_GUID = "5b1b31a1-9562-11d2-8e3f-00a0c969723b"_guid;

struct EFI_LOADED_IMAGE_PROTOCOL {
  static constexpr const Guid& guid = EFI_LOADED_IMAGE_PROTOCOL_GUID;

  uint32_t Revision;
  Unused ParentHandle, SystemTable;
  Handle DeviceHandle;
  Unused FilePath, Reserved;
  uint32_t LoadOptionsSize;
  const char16_t* LoadOptions;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28);

constexpr Guid EFI_RNG_PROTOCOL_GUID = "3152bca5-eade-433d-862e-c01cdc291f44"_guid;
constexpr Guid EFI_RNG_ALGORITHM_RAW = "e43176d7-b6e8-4827-b784-7ffdc4b68561"_guid;

struct EFI_RNG_PROTOCOL {
  static constexpr const Guid& guid = EFI_RNG_PROTOCOL_GUID;

  Unused GetInfo;
  Status (*GetRNG)(EFI_RNG_PROTOCOL*, const Guid* algorithm, Uintn size, uint8_t* bytes);
};

constexpr Guid EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID = "f4560cf6-40ec-4b4a-a192-bf1d57d0b189"_guid;

struct EFI_MEMORY_ATTRIBUTE_PROTOCOL {
  static constexpr const Guid& guid = EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID;
  using Change = Status (*)(EFI_MEMORY_ATTRIBUTE_PROTOCOL*, uint64_t base, uint64_t length,
                            uint64_t attributes);

  Status (*GetMemoryAttributes)(EFI_MEMORY_ATTRIBUTE_PROTOCOL*, uint64_t base, uint64_t length,
                                uint64_t* attributes);
  Change SetMemoryAttributes;
  Change ClearMemoryAttributes;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_MEMORY_ATTRIBUTE_PROTOCOL, SetMemoryAttributes) == 4);
ASSERT_ARM_LAYOUT(offsetof(EFI_MEMORY_ATTRIBUTE_PROTOCOL, ClearMemoryAttributes) == 8);

constexpr Guid EFI_PCI_IO_PROTOCOL_GUID = "4cf5b200-68b8-4ca5-9eec-b23e3f50029a"_guid;

enum PciIoWidth : uint32_t { EfiPciIoWidthUint16 = 1 };

struct EFI_PCI_IO_PROTOCOL {
  static constexpr const Guid& guid = EFI_PCI_IO_PROTOCOL_GUID;
  using Access = Status (*)(EFI_PCI_IO_PROTOCOL*, PciIoWidth, uint32_t offset, Uintn count,
                            void* buffer);

  Unused PollMem, PollIo, MemRead, MemWrite, IoRead, IoWrite;
  struct {
    Access Read, Write;
  } Pci;
  Unused CopyMem, Map, Unmap, AllocateBuffer, FreeBuffer, Flush;
  Status (*GetLocation)(EFI_PCI_IO_PROTOCOL*, Uintn* segment, Uintn* bus, Uintn* device,
                        Uintn* function);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == 56);
