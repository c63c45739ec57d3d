// Where UEFI firmware starts the image.
#pragma once

#include "uefi/firmware/system_table.h"

// Takes the command line, reserves the kernel's place and boots. Returns only if that fails.
extern "C" Status uefi_image_entry(Handle image_handle, EFI_SYSTEM_TABLE* table);
