// What the image is measured against: liblzma on the same bare machine. It runs at its link
// address.

#include <lzma.h>

#include "include/address.h"
#include "tests/bench/plan.h"

extern "C" {

// Fresh RAM is zero, and nothing needs to be given back.
void* malloc(size_t size) {
  static Address next = reference_heap;
  const Address block = next;
  next += align_up(size, 8);
  return pointer_to(block);
}
void* calloc(size_t count, size_t size) { return malloc(count * size); }
void free(void* /*block*/) {}

// The benchmark checks the output.
lzma_ret decode_with_liblzma() {
  uint64_t memory_limit = UINT64_MAX;
  size_t in = 0;
  size_t out = 0;
  return lzma_stream_buffer_decode(&memory_limit, 0, nullptr, pointer_to(reference_stream), &in,
                                   reference_stack_end - reference_stream,
                                   pointer_to(reference_output), &out,
                                   reference_stream - reference_output);
}
}
