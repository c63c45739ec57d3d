// The end of the road under UEFI: device tree, exit from boot services, hand-over.
#pragma once

#include "include/address.h"
#include "uefi/firmware/protocols.h"

// Returns only on failure.
Status boot_with_device_tree(Handle image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                             Address kernel_address, const char* cmdline);
