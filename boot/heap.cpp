#include "boot/heap.h"

Address heap_start;
Address heap_end;
Address heap_next;
int32_t heap_live_count;

void* bump_alloc(int32_t size) {
  constexpr uint32_t block_alignment = 8;
  if (size < 0) return nullptr;

  const auto block = align_up<uint64_t>(heap_next != 0 ? heap_next : heap_start, block_alignment);
  heap_next = saturate(block + static_cast<uint32_t>(size));
  if (heap_end != 0 && heap_next >= heap_end) return nullptr;

  ++heap_live_count;
  return pointer_to(static_cast<Address>(block));
}

void bump_free(void* /*block*/) {
  if (--heap_live_count == 0) heap_next = heap_start;
}
