// Which mode of a graphics output answers graphics_request.
#pragma once

#include "uefi/firmware/graphics_protocol.h"

// Whether the mode has a frame buffer that a kernel can draw in.
inline bool is_usable(const ModeInfo& info) { return info.PixelFormat <= PixelBitMask; }

uint8_t format_bits_per_pixel(GraphicsPixelFormat format, const EFI_PIXEL_BITMASK& masks);

// The mode to set: the current one if nothing is asked for, or nothing fits. A request for the
// list of modes is carried out here.
uint32_t choose_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL& output);
