// The graphics step: pick an output, set its mode, and describe it to the kernel.
#pragma once

#include "uefi/kernel_tables.h"

// `handles_size` is what the firmware reported for the graphics outputs. Succeeds whenever one of
// them is usable, whatever becomes of the request for a mode.
Status setup_graphics_output(screen_info& screen, Uintn handles_size);

// The whole step. Returns the installed table, or null if there is nothing to describe.
screen_info* describe_screen();
