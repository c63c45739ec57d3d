// From a file's name in the load options to the volume that holds it.
#pragma once

#include "uefi/firmware/owned.h"

inline constexpr size_t longest_file_name = 255;
using FileName = std::array<char16_t, longest_file_name + 1>;  // Always holds a NUL.

// Null until it has been found.
extern EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* device_path_from_text;

// If `name` is the text of a device path to a file, opens that volume and leaves the file's path
// in `name`. Otherwise opens the volume of `own_device`.
Status open_volume_of(FileName& name, Handle own_device, OpenFile& root);
