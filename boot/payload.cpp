#include "boot/payload.h"

#include "boot/xz/xz.h"

namespace {

uint32_t read_size_word(Bytes payload) {
  if (payload.size() < sizeof(uint32_t)) return 0;
  return load_little_endian<uint32_t>(payload.last(sizeof(uint32_t)).data());
}

xz_ret decode(Bytes payload, WritableBytes output) {
  xz_crc32_init();
  xz_dec* decoder = xz_dec_init(XZ_SINGLE, 0);
  if (!decoder) return XZ_MEM_ERROR;

  xz_buf buffer = {.in = payload.data(),
                   .in_pos = 0,
                   .in_size = payload.size(),
                   .out = output.data(),
                   .out_pos = 0,
                   .out_size = output.size()};
  const xz_ret code = xz_dec_run(decoder, &buffer);
  xz_dec_end(decoder);
  return code == XZ_STREAM_END && buffer.out_pos != output.size() ? XZ_DATA_ERROR : code;
}

const char* message_for(xz_ret code) {
  switch (code) {
    case XZ_MEM_ERROR: return "XZ decompressor ran out of memory";
    case XZ_FORMAT_ERROR: return "Input is not in the XZ format (wrong magic bytes)";
    case XZ_OPTIONS_ERROR:
      return "Input was encoded with settings that are not supported by this XZ decoder";
    case XZ_DATA_ERROR:
    case XZ_BUF_ERROR: return "XZ-compressed data is corrupt";
    default: return "Bug in the XZ decompressor";
  }
}

}  // namespace

int decode_xz_payload(Bytes payload, uint8_t* output, ErrorRoutine error) {
  const xz_ret code = decode(payload, {output, read_size_word(payload)});
  if (code == XZ_STREAM_END) return 0;
  error(message_for(code));
  return -1;
}
