#include "boot/xz/block.h"

#include <array>
#include <optional>

#include "boot/xz/arm_filter.h"
#include "boot/xz/crc32.h"

namespace {

// The block flags that this decoder knows; any other bit is a third filter or reserved.
constexpr uint8_t flag_two_filters = 0x01;
constexpr uint8_t flag_compressed_size = 0x40;
constexpr uint8_t flag_uncompressed_size = 0x80;
constexpr uint8_t known_flags = flag_two_filters | flag_compressed_size | flag_uncompressed_size;

// A filter's id, and the size of its properties.
constexpr std::array<uint8_t, 2> arm_filter = {0x07, 0};
constexpr std::array<uint8_t, 2> lzma2_filter = {0x21, 1};

struct block_header {
  std::optional<uint32_t> compressed_size;
  std::optional<uint32_t> uncompressed_size;
  bool has_arm_filter = false;
  uint32_t dictionary_size = 0;
};

// The sizes run 4, 6, 8, 12, 16, 24 KiB and so on, up to 4 GiB less one byte; 0 for none of them.
uint32_t decode_dictionary_size(uint8_t code) {
  constexpr uint8_t largest_code = 40;
  constexpr unsigned smallest_shift = 11;
  if (code >= largest_code) return code == largest_code ? UINT32_MAX : 0;
  return (2U + code % 2) << (code / 2 + smallest_shift);
}

bool take_filters(Reader& fields, block_header& header) {
  if (header.has_arm_filter && !fields.take_exactly(arm_filter)) return false;
  if (!fields.take_exactly(lzma2_filter)) return false;
  header.dictionary_size = decode_dictionary_size(fields.byte());
  return header.dictionary_size != 0;
}

xz_ret read_header(Reader& input, block_header& header) {
  const size_t start = input.position();
  Reader fields(input.take(input.byte() * xz_alignment - 1));
  if (!input.take_crc32_since(start)) return XZ_DATA_ERROR;

  const uint8_t flags = fields.byte();
  if ((flags & ~known_flags) != 0) return XZ_OPTIONS_ERROR;
  if ((flags & flag_compressed_size) != 0) header.compressed_size = fields.varint();
  if ((flags & flag_uncompressed_size) != 0) header.uncompressed_size = fields.varint();
  header.has_arm_filter = (flags & flag_two_filters) != 0;

  const bool is_supported = take_filters(fields, header);
  if (fields.failed()) return XZ_DATA_ERROR;
  if (!is_supported) return XZ_OPTIONS_ERROR;

  // Anything in the padding is a field of some later version of the format.
  while (!fields.at_end()) {
    if (fields.byte() != 0) return XZ_OPTIONS_ERROR;
  }
  return XZ_OK;
}

bool contradicts(std::optional<uint32_t> declared, size_t actual) {
  return declared && *declared != actual;
}

}  // namespace

xz_ret decode_block(Lzma2Decoder& lzma2, Check check, Reader& input, WritableBytes& room,
                    block_record& record) {
  const size_t block_start = input.position();
  block_header header;
  if (xz_ret code = read_header(input, header); code != XZ_OK) return code;

  const size_t data_start = input.position();
  uint8_t* const output_start = room.data();
  if (xz_ret code = lzma2.decode(input, header.dictionary_size, room); code != XZ_OK) return code;
  const WritableBytes output(output_start, room.data());
  if (contradicts(header.compressed_size, input.position() - data_start) ||
      contradicts(header.uncompressed_size, output.size())) {
    return XZ_DATA_ERROR;
  }

  // Only now: until here, later matches copied from the filtered bytes.
  if (header.has_arm_filter) undo_arm_filter(output);

  const size_t check_size = check == Check::crc32 ? sizeof(uint32_t) : 0;
  record = {.unpadded_size = static_cast<uint32_t>(input.position() - block_start + check_size),
            .uncompressed_size = static_cast<uint32_t>(output.size())};
  if (!input.take_padding()) return XZ_DATA_ERROR;
  return check == Check::none || input.take_crc32(xz_crc32(output)) ? XZ_OK : XZ_DATA_ERROR;
}
