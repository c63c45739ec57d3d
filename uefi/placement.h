// Finding a place in low memory, for the kernel above all.
#pragma once

#include "uefi/firmware/pages.h"

// Pages at the first place in the memory map, from `min` and below 4 GiB, where they fit.
// `align` is a power of two.
Status alloc_lowest_pages(uint32_t size, uint32_t align, PageRun& pages, Address min);

struct kernel_placement {
  Address kernel_address = 0;
  PageRun kernel_region;  // Holds the kernel and the section map below it.
};

Status reserve_kernel_region(kernel_placement& placement);
