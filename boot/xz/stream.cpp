#include "boot/xz/stream.h"

#include <array>

#include "boot/xz/block.h"
#include "boot/xz/crc32.h"

namespace {

constexpr std::array<uint8_t, 6> header_magic = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr std::array<uint8_t, 2> footer_magic = {'Y', 'Z'};

// In place of the size of a block header.
constexpr uint8_t index_indicator = 0;

struct stream_flags {
  uint8_t reserved;
  Check check;
};

// Stands for a list of any length, so that the index can be held against the blocks without memory.
struct record_digest {
  uint32_t count = 0;
  uint32_t unpadded_total = 0;
  uint32_t uncompressed_total = 0;
  uint32_t crc = 0;

  bool operator==(const record_digest&) const = default;

  void add(const block_record& record) {
    ++count;
    unpadded_total += record.unpadded_size;
    uncompressed_total += record.uncompressed_size;
    crc = xz_crc32(bytes_of(record), crc);
  }
};

xz_ret read_header(Reader& input, stream_flags& flags) {
  if (!input.take_exactly(header_magic)) return XZ_FORMAT_ERROR;

  flags = {input.byte(), Check{input.byte()}};
  if (!input.take_crc32(xz_crc32(bytes_of(flags)))) return XZ_DATA_ERROR;

  const bool is_known_check = flags.check == Check::none || flags.check == Check::crc32;
  return flags.reserved == 0 && is_known_check ? XZ_OK : XZ_OPTIONS_ERROR;
}

bool take_index(Reader& input, const record_digest& decoded) {
  const size_t start = input.position();
  input.byte();  // The indicator.
  if (input.varint() != decoded.count) return false;

  record_digest listed;
  while (listed.count < decoded.count) listed.add({input.varint(), input.varint()});
  return listed == decoded && input.take_padding() && input.take_crc32_since(start);
}

// The footer says nothing new, so it is held against what it has to be.
bool take_footer(Reader& input, stream_flags flags, size_t index_size) {
  const auto backward_size = static_cast<uint32_t>(index_size / xz_alignment - 1);
  return input.take_crc32(xz_crc32(bytes_of(flags), xz_crc32(bytes_of(backward_size)))) &&
         input.take_exactly(bytes_of(backward_size)) && input.take_exactly(bytes_of(flags)) &&
         input.take_exactly(footer_magic);
}

}  // namespace

xz_ret decode_stream(Lzma2Decoder& lzma2, Reader& input, WritableBytes& room) {
  stream_flags flags{};
  if (xz_ret code = read_header(input, flags); code != XZ_OK) return code;

  record_digest decoded;
  while (input.peek() != index_indicator) {
    block_record record{};
    const xz_ret code = decode_block(lzma2, flags.check, input, room, record);
    if (code != XZ_OK) return code;
    decoded.add(record);
  }

  const size_t index_start = input.position();
  if (!take_index(input, decoded)) return XZ_DATA_ERROR;
  return take_footer(input, flags, input.position() - index_start) ? XZ_OK : XZ_DATA_ERROR;
}
