// Where things lie in the benchmark's machine.
#pragma once

#include "include/layout.h"

CONSTANT(time_address, 256 * MiB);

// For the reference decoder, which runs from address 0.
CONSTANT(reference_output, 1 * MiB);
CONSTANT(reference_stream, 32 * MiB);
CONSTANT(reference_stack_end, 63 * MiB);
CONSTANT(reference_heap, 64 * MiB);
