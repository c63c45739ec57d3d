#include "boot/xz/xz.h"

#include <new>

#include "boot/heap.h"
#include "boot/xz/stream.h"

struct xz_dec {
  Lzma2Decoder lzma2;
};

xz_dec* xz_dec_init(xz_mode /*mode*/, uint32_t /*dict_max*/) {
  void* block = bump_alloc(sizeof(xz_dec));
  if (!block) return nullptr;

  auto* decoder = new (block) xz_dec{};
  if (decoder->lzma2.allocate()) return decoder;
  bump_free(block);
  return nullptr;
}

xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffer) {
  Reader input(Bytes(buffer->in, buffer->in_size).subspan(buffer->in_pos));
  WritableBytes room = WritableBytes(buffer->out, buffer->out_size).subspan(buffer->out_pos);
  if (xz_ret code = decode_stream(decoder->lzma2, input, room); code != XZ_OK) return code;

  buffer->in_pos += input.position();
  buffer->out_pos = buffer->out_size - room.size();
  return XZ_STREAM_END;
}

void xz_dec_end(xz_dec* decoder) {
  decoder->lzma2.release();
  bump_free(decoder);
}
