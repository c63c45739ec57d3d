// The decoder's heap: blocks are handed out in a row and come back all together.
#pragma once

#include "include/address.h"

extern Address heap_start;
extern Address heap_end;   // Exclusive; 0 for no limit.
extern Address heap_next;  // 0 until the first request.
extern int32_t heap_live_count;

// A block aligned to 8 bytes, or null. A refusal for lack of space lasts until the heap is empty.
void* bump_alloc(int32_t size);

// The space is reusable once every block has been released.
void bump_free(void* block);
