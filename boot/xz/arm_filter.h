// The ARM branch filter. The encoder made the target of each BL absolute, so that calls to one
// routine look alike and compress well.
#pragma once

#include "include/bytes.h"

// Makes the targets relative again, over one whole block.
void undo_arm_filter(WritableBytes block);
