// The initial RAM disk.
#pragma once

#include "uefi/files.h"
#include "uefi/kernel_tables.h"

// Loads the initrd from the firmware's LoadFile2 device or, without one, from the "initrd=" files
// of `image`, which may be null; and installs its table. Having no initrd is a success.
Status obtain_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, page_limits limits,
                     const initrd_table** installed = nullptr);
