// The frame of an .xz stream: header, blocks, index and footer.
#pragma once

#include "boot/xz/lzma2.h"

// Decodes the stream to the front of `room`, and moves `room` past it. XZ_OK if all of it is sound.
xz_ret decode_stream(Lzma2Decoder& lzma2, Reader& input, WritableBytes& room);
