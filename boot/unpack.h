// The start-up flow's one call into the decompressor.
#pragma once

#include "include/address.h"

// Returns with the whole kernel at `output`, or halts. The GOT is fixed up and the bss clear.
extern "C" void unpack_kernel(Address output, Address heap_first, Address heap_limit,
                              uint32_t machine);
