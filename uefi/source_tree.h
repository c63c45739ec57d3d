// Which device tree the kernel's is made from.
#pragma once

#include "include/bytes.h"
#include "uefi/files.h"

// The firmware's own tree; empty if it has none that is valid.
Bytes find_firmware_fdt();

// Loads the "dtb=" file into `file`, if one is named and Secure Boot is known to be disabled.
// False if it should have been loaded and could not be.
bool load_tree_file(const EFI_LOADED_IMAGE_PROTOCOL& image, const char* cmdline, PageRun& file);

// The file if there is one, else the firmware's tree, else nothing.
Bytes choose_source_tree(const PageRun& file);
