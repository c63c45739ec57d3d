// The steps of a UEFI boot, in their order.
#pragma once

#include "include/address.h"
#include "uefi/firmware/protocols.h"

// Gathers what the kernel needs from the firmware, and hands over. Returns only on failure.
Status stub_common_boot(Handle image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                        Address kernel_address, const char* cmdline);
