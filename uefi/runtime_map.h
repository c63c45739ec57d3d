// The virtual addresses at which the kernel will call the runtime services.
#pragma once

#include "uefi/firmware/owned.h"
#include "uefi/memory_map.h"

// The runtime regions of the final memory map. Stays empty while novamap_flag is set.
struct virtual_map {
  PoolBlock<uint8_t> descriptors;
  memory_map_shape shape{};  // Of the whole map when this was allocated, and so its capacity.
};

// Beforehand, because nothing may be allocated once the final map has been taken.
Status alloc_runtime_map(virtual_map& runtime_map);

// Gives each runtime region its VirtualStart and copies it to `runtime_map`; with novamap_flag, the
// physical address and no copy. False if the regions do not fit. Calls no firmware.
bool assign_runtime_virtual_addresses(Descriptors regions, virtual_map& runtime_map,
                                      uint32_t& count);

// Hands the addresses to the firmware. If it refuses, marks them in `final_map` as unusable.
void enter_virtual_mode(const virtual_map& runtime_map, uint32_t count, boot_memmap& final_map);
