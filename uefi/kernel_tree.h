// Building the device tree that the kernel gets.
#pragma once

#include "uefi/kernel_tables.h"

// Makes a packed tree in `buffer` from `source`, or from nothing if that is empty. It has no memory
// reservations, and under /chosen the command line, the system table, and room for the memory map.
bool build_kernel_tree(WritableBytes buffer, Bytes source, const char* cmdline);

// Fills that room in place. Calls no firmware.
bool record_memory_map(void* tree, const boot_memmap& map);
