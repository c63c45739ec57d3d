/*
 * Makes xz streams with chosen settings, decodes streams with liblzma, and renews the checksums of
 * damaged ones. encode() throws if liblzma refuses, while decode_with_liblzma() answers a bad
 * stream with nullopt.
 */
#include "tests/support/streams.h"

Buffer encode(Bytes data, const Encoding& encoding) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  options.dict_size = encoding.dictionary_size;
  options.lc = encoding.lc;
  options.lp = encoding.lp;
  options.pb = encoding.pb;

  std::vector<lzma_filter> filters;
  for (const lzma_vli id : encoding.filters_before_lzma2) filters.push_back({id, nullptr});
  filters.push_back({LZMA_FILTER_LZMA2, &options});
  filters.push_back({LZMA_VLI_UNKNOWN, nullptr});

  lzma_stream stream = LZMA_STREAM_INIT;
  const lzma_mt blocks = {.threads = 1,
                          .block_size = encoding.block_size,
                          .filters = filters.data(),
                          .check = encoding.check};
  // Only the multithreaded encoder takes a block size, so it is used for that even with one
  // thread.
  lzma_ret result = encoding.block_size != 0
                        ? lzma_stream_encoder_mt(&stream, &blocks)
                        : lzma_stream_encoder(&stream, filters.data(), encoding.check);
  if (result != LZMA_OK) throw std::runtime_error("liblzma refuses these settings");

  Buffer encoded(2 * data.size() + 4096);
  stream.next_out = encoded.data();
  stream.avail_out = encoded.size();
  stream.next_in = data.data();
  for (lzma_action action = LZMA_SYNC_FLUSH; action != LZMA_FINISH;) {
    const size_t left = data.size() - stream.total_in;
    // Ten bytes with flush_every at 4 go in as 4, 4 and 2, and the last piece is sent with
    // LZMA_FINISH. A completed flush gives LZMA_STREAM_END, which ends the inner loop.
    stream.avail_in = encoding.flush_every != 0 ? std::min(left, encoding.flush_every) : left;
    if (stream.avail_in == left) action = LZMA_FINISH;
    while ((result = lzma_code(&stream, action)) == LZMA_OK) {
    }
  }
  encoded.resize(stream.total_out);
  lzma_end(&stream);
  if (result != LZMA_STREAM_END) throw std::runtime_error("liblzma could not encode");
  return encoded;
}

std::optional<Buffer> decode_with_liblzma(Bytes stream, size_t limit) {
  // The extra byte keeps data() from being null when the limit is 0; the decoder is told only the
  // limit.
  Buffer output(limit + 1);
  uint64_t memory_limit = UINT64_MAX;
  size_t in = 0, out = 0;
  if (lzma_stream_buffer_decode(&memory_limit, 0, nullptr, stream.data(), &in, stream.size(),
                                output.data(), &out, limit) != LZMA_OK) {
    return std::nullopt;
  }
  output.resize(out);
  return output;
}

void mend_checksums(Buffer& stream, const Buffer& original) {
  const auto mend = [&](size_t start, size_t end, size_t where) {
    // Skips a part that a shortened stream no longer has.
    if (std::max(end, where + 4) > stream.size()) return;
    set_word(stream, where, lzma_crc32(&stream[start], end - start, 0));
  };
  // Places come from the original, as the damaged sizes may mislead. The size byte counts words
  // less one: 2 means a header of 12 bytes, with its CRC at 12 + 8. Only the first block's header
  // is mended.
  const size_t block_crc = 12 + 4 * original[12];
  const size_t footer = original.size() - 12;
  // The footer stores the index size in the same way: 1 means 8 bytes, the last 4 of them the CRC.
  const size_t index = footer - 4 * (number_at(original, footer + 4) + 1);
  mend(6, 8, 8);
  mend(12, block_crc, block_crc);
  mend(index, footer - 4, footer - 4);
  mend(footer + 4, footer + 10, footer);
}
