// Services for an image that is run where it was loaded. The boot flow needs neither.
#pragma once

#include "include/address.h"
#include "uefi/firmware/base.h"

// Makes the first `text_size` bytes read-only code and the rest data, if the firmware can.
void protect_image_pages(Address base, uint32_t size, uint32_t text_size);

// Copies the image to `alloc_size` bytes of new pages, at `preferred_address` or else as low as
// they go, and updates its address. The old pages stay allocated.
Status move_image(Address* image_address, uint32_t image_size, uint32_t alloc_size,
                  Address preferred_address, uint32_t align, Address min);
