// The one door from the UEFI stub into the start-up flow.
#pragma once

#include "include/address.h"

// Decodes the kernel to `kernel_address` and enters it. Boot services must have ended, and the
// memory from section_map_size below `kernel_address` to the kernel's end must be the caller's.
extern "C" [[noreturn]] void uefi_handover_entry(Address kernel_address, Address device_tree,
                                                 uint32_t device_tree_size);
