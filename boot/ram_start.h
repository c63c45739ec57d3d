// Holds the guessed start of RAM against the boot loader's device tree. This runs before the GOT
// fix-up and the bss clear, so it reaches no variable and writes only its stack.
#pragma once

#include "include/address.h"

// The guess, unless the tree shows that the kernel belongs elsewhere; then the lowest usable
// address, rounded up to kernel_alignment. `tree` may be null or point at anything readable.
extern "C" Address validate_ram_start(Address guess, const void* tree);
