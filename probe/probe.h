// The probe: a kernel that reports how it was entered and what it was handed, and stops the
// machine. This is what its packer and its readers need to know of it.
#pragma once

#include "include/layout.h"

CONSTANT(probe_size_offset, 4);     // Where it keeps its own length, as a little-endian word.
CONSTANT(probe_bss_size, 4 * KiB);  // Its stack.

#ifndef __ASSEMBLER__

#include "include/bytes.h"

// FNV-1a, which has nothing in common with the decoder's check.
constexpr uint32_t probe_checksum(Bytes bytes) {
  constexpr uint32_t offset_basis = 0x811c9dc5;
  constexpr uint32_t prime = 0x01000193;
  uint32_t hash = offset_basis;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * prime;
  return hash;
}

#endif
