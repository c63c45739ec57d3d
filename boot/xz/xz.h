// The .xz decoder: one whole stream in one call, with the output as its dictionary. It takes LZMA2
// with or without the ARM branch filter, and the checks none and CRC32.
#pragma once

#include <cstddef>
#include <cstdint>

enum xz_mode { XZ_SINGLE };

enum xz_ret {
  XZ_OK,                 // Sound so far; only passed between the decoder's own steps.
  XZ_STREAM_END,         // The whole stream was decoded and verified.
  XZ_UNSUPPORTED_CHECK,  // Never returned: such a stream is an XZ_OPTIONS_ERROR.
  XZ_MEM_ERROR,
  XZ_MEMLIMIT_ERROR,  // Never returned: no dictionary is allocated.
  XZ_FORMAT_ERROR,    // Not an .xz stream.
  XZ_OPTIONS_ERROR,   // An .xz stream that needs what this decoder lacks.
  XZ_DATA_ERROR,      // Damaged or cut short.
  XZ_BUF_ERROR,       // More output than there is room for.
};

struct xz_buf {
  const uint8_t* in;
  size_t in_pos;
  size_t in_size;
  uint8_t* out;
  size_t out_pos;
  size_t out_size;
};

struct xz_dec;

// Comes before any decoding.
void xz_crc32_init();

// A decoder on the bump heap, or null. Without a dictionary, `dict_max` limits nothing.
xz_dec* xz_dec_init(xz_mode mode, uint32_t dict_max);

// Advances the two positions only when it returns XZ_STREAM_END.
xz_ret xz_dec_run(xz_dec* decoder, xz_buf* buffer);

void xz_dec_end(xz_dec* decoder);
