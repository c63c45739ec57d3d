// Random bytes for the kernel.
#pragma once

#include "uefi/firmware/base.h"

// Installs one table with the bytes of the firmware's generator, of the variable "RandomSeed",
// which it deletes, and of a table that an earlier stage left. Frees no seed without wiping it.
Status collect_boot_seed();

// Bytes from the generator's default algorithm.
Status rng_read_bytes(uint32_t size, uint8_t* bytes);
