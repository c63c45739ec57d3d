// The sizes and distances that the link, the start-up flow and the UEFI stub must agree on.
#pragma once

#include "include/constant.h"

CONSTANT(KiB, 1024);
CONSTANT(MiB, 1024 * KiB);
CONSTANT(page_size, 4 * KiB);

// The file: the first page holds the headers, and the data ends on a whole sector.
CONSTANT(code_offset, page_size);
CONSTANT(file_alignment, 512);

// The memory behind the bss.
CONSTANT(stack_size, 4 * KiB);
CONSTANT(decoder_heap_size, 64 * KiB);

// The kernel lies kernel_offset above a base on a multiple of kernel_alignment, with the section
// map directly below it.
CONSTANT(kernel_alignment, 2 * MiB);
CONSTANT(kernel_offset, 0x8000);
CONSTANT(section_map_size, 16 * KiB);

// What the UEFI stub reserves, counted from that base, and how much of it the kernel may fill.
CONSTANT(kernel_region_offset, 0x3000);
CONSTANT(kernel_region_size, 32 * MiB);
CONSTANT(kernel_room, kernel_region_size - (kernel_offset - kernel_region_offset));
