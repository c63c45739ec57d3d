// The UEFI graphics output protocol.
#pragma once

#include "uefi/firmware/base.h"

constexpr Guid EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID = "9042a9de-23dc-4a38-96fb-7aded080516a"_guid;

// Marks the handles that the console is shown on.
constexpr Guid EFI_CONSOLE_OUT_DEVICE_GUID = "d3b36f2c-d551-11d4-9a46-0090273fc14d"_guid;

enum GraphicsPixelFormat : int32_t {
  PixelRedGreenBlueReserved8BitPerColor,
  PixelBlueGreenRedReserved8BitPerColor,
  PixelBitMask,
  PixelBltOnly,
};

struct EFI_PIXEL_BITMASK {
  uint32_t RedMask, GreenMask, BlueMask, ReservedMask;
};

struct EFI_GRAPHICS_OUTPUT_MODE_INFORMATION {
  uint32_t Version;
  uint32_t HorizontalResolution;
  uint32_t VerticalResolution;
  GraphicsPixelFormat PixelFormat;
  EFI_PIXEL_BITMASK PixelInformation;
  uint32_t PixelsPerScanLine;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION) == 36);

using ModeInfo = EFI_GRAPHICS_OUTPUT_MODE_INFORMATION;

struct EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE {
  uint32_t MaxMode;
  uint32_t Mode;
  ModeInfo* Info;
  Uintn SizeOfInfo;
  uint64_t FrameBufferBase;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE, FrameBufferBase) == 16);

struct EFI_GRAPHICS_OUTPUT_PROTOCOL {
  static constexpr const Guid& guid = EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID;

  Status (*QueryMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode, Uintn* size, ModeInfo** info);
  Status (*SetMode)(EFI_GRAPHICS_OUTPUT_PROTOCOL*, uint32_t mode);
  Unused Blt;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE* Mode;
};
