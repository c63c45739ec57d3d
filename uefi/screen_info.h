// The table that describes the frame buffer to the kernel.
#pragma once

#include "uefi/firmware/graphics_protocol.h"
#include "uefi/kernel_tables.h"

// An installed table that is all zero, or null.
screen_info* create_screen_info_table();

// How the boot flow gets its table.
inline screen_info* obtain_screen_info() { return create_screen_info_table(); }

// Removes and frees the table; does nothing for null.
void drop_screen_info_table(screen_info* screen);

// Describes the mode in force, in a table that was all zero.
void fill_screen_info(screen_info& screen, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode);

// From the mask's lowest set bit to its highest, gaps included; 0 and 0 for no bits.
void mask_to_pos_size(uint32_t mask, uint8_t& pos, uint8_t& size);
