// LZMA2: a row of chunks, each stored or LZMA-coded. The LZMA SDK decodes the latter.
#pragma once

#include <LzmaDec.h>

#include "boot/xz/reader.h"
#include "boot/xz/xz.h"

class Lzma2Decoder {
 public:
  // Takes the library's probability tables from the bump heap, large enough for any chunk.
  bool allocate();
  void release();

  // Decodes one block's chunks to the front of `room`, and moves `room` past them.
  xz_ret decode(Reader& input, uint32_t dictionary_size, WritableBytes& room);

 private:
  void reset_dictionary(WritableBytes room);
  bool set_properties(uint8_t properties);
  xz_ret copy_stored_chunk(Reader& input);
  xz_ret decode_lzma_chunk(Reader& input, uint8_t control);

  // The part of the output that the dictionary has yet to grow into.
  WritableBytes unused() const { return {lzma_.dic + lzma_.dicPos, lzma_.dic + lzma_.dicBufSize}; }

  CLzmaDec lzma_{};
  bool needs_properties_ = true;
};
