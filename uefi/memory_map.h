// Copies of the firmware's memory map.
#pragma once

#include "uefi/kernel_tables.h"

struct memory_map_shape {
  Uintn size;
  Uintn descriptor_size;
  uint32_t descriptor_version;
};

// Asks how large the map is now.
Status probe_memory_map(memory_map_shape& shape);

// Reads the map as it is now into a record, and makes no other call.
Status read_memory_map(boot_memmap& map);

// A new record with room for the map to grow, installed for the kernel if asked. The caller owns
// it.
Status fetch_memory_map(boot_memmap*& map, bool install);

// Undoes fetch_memory_map.
void discard_memory_map(boot_memmap* map, bool installed);
