// Reads the fields of an .xz stream and never passes its end. A field that is cut short or
// ill-formed reads as zeros and marks the reader for good, so one test serves a run of reads.
#pragma once

#include "include/bytes.h"

// Headers, blocks and the index are each padded to a multiple of this.
inline constexpr size_t xz_alignment = 4;

class Reader {
 public:
  explicit Reader(Bytes bytes) : bytes_(bytes) {}

  bool failed() const { return failed_; }
  bool at_end() const { return position_ == bytes_.size(); }
  size_t position() const { return position_; }

  uint8_t peek() const { return at_end() ? 0 : bytes_[position_]; }

  // Empty if fewer are left.
  Bytes take(size_t count);

  uint8_t byte();
  uint32_t big_endian16();
  uint32_t little_endian32();

  // The format's variable-length integer. No size beyond 32 bits can be true here.
  uint32_t varint();

  // Each of these reads a field and tells whether it is as it must be, and the reader unmarked.
  bool take_exactly(Bytes expected);
  bool take_padding();
  bool take_crc32(uint32_t expected);
  bool take_crc32_since(size_t start);

 private:
  Bytes bytes_;
  size_t position_ = 0;
  bool failed_ = false;
};
