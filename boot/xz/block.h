// One block of an .xz stream: header, LZMA2 data, padding and check.
#pragma once

#include "boot/xz/lzma2.h"

enum class Check : uint8_t { none = 0, crc32 = 1 };

// What the index must say of a block.
struct block_record {
  uint32_t unpadded_size;
  uint32_t uncompressed_size;
};

// Decodes the block to the front of `room`, and moves `room` past it.
xz_ret decode_block(Lzma2Decoder& lzma2, Check check, Reader& input, WritableBytes& room,
                    block_record& record);
