// .xz streams made and judged by liblzma.
#pragma once

#include <lzma.h>

#include <optional>

#include "tests/support/files.h"

struct Encoding {
  lzma_check check = LZMA_CHECK_CRC32;
  std::vector<lzma_vli> filters_before_lzma2 = {LZMA_FILTER_ARM};
  uint32_t dictionary_size = 1 << 20;
  uint32_t lc = 3, lp = 0, pb = 2;
  size_t block_size = 0;   // Not 0: several blocks, each with its sizes in its header.
  size_t flush_every = 0;  // Not 0: many short chunks. Only without a branch filter.
};

Buffer encode(Bytes data, const Encoding& encoding = {});

// None if liblzma refuses the stream, or it comes to more than `limit` bytes.
std::optional<Buffer> decode_with_liblzma(Bytes stream, size_t limit);

// Makes the checksums of the stream header, the first block header, the index and the footer
// right again, where `original` has them, so that damage to those gets past them.
void mend_checksums(Buffer& stream, const Buffer& original);
