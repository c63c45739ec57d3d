#include "boot/xz/lzma2.h"

#include <algorithm>
#include <array>

#include "boot/heap.h"

// The library exports this for LZMA2's sake, but does not declare it.
extern "C" void LzmaDec_InitDicAndState(CLzmaDec* decoder, Bool dictionary, Bool state);

namespace {

// The first byte of a chunk. Each of the LZMA kinds does what those before it do, and carries the
// top bits of the decoded size.
enum Control : uint8_t {
  end_of_chunks = 0x00,
  stored_with_new_dictionary = 0x01,
  stored = 0x02,
  lzma = 0x80,
  lzma_with_new_state = 0xa0,
  lzma_with_new_properties = 0xc0,
  lzma_with_new_dictionary = 0xe0,
};
constexpr uint32_t control_size_bits = 0x1f;

// LZMA2 bounds lc + lp, and with that the size of the probability tables.
constexpr uint8_t most_literal_bits = 4;

// The library's form of the properties: lc, lp and pb in one byte, then a dictionary size.
using Properties = std::array<uint8_t, LZMA_PROPS_SIZE>;

ISzAlloc heap_allocator() {
  ISzAlloc allocator;
  allocator.Alloc = [](void*, size_t size) { return bump_alloc(static_cast<int32_t>(size)); };
  allocator.Free = [](void*, void* block) {
    if (block) bump_free(block);  // The library frees null, which the heap would count.
  };
  return allocator;
}

}  // namespace

bool Lzma2Decoder::allocate() {
  const Properties largest = {most_literal_bits};
  ISzAlloc allocator = heap_allocator();
  return LzmaDec_AllocateProbs(&lzma_, largest.data(), largest.size(), &allocator) == SZ_OK;
}

void Lzma2Decoder::release() {
  ISzAlloc allocator = heap_allocator();
  LzmaDec_FreeProbs(&lzma_, &allocator);
}

xz_ret Lzma2Decoder::decode(Reader& input, uint32_t dictionary_size, WritableBytes& room) {
  lzma_.prop.dicSize = dictionary_size;
  for (bool is_first = true;; is_first = false) {
    const uint8_t control = input.byte();
    if (input.failed()) return XZ_DATA_ERROR;
    if (control == end_of_chunks) return XZ_OK;

    if (control == stored_with_new_dictionary || control >= lzma_with_new_dictionary) {
      reset_dictionary(room);
    } else if (is_first || (control > stored && control < lzma)) {
      return XZ_DATA_ERROR;
    }

    const xz_ret code =
        control >= lzma ? decode_lzma_chunk(input, control) : copy_stored_chunk(input);
    if (code != XZ_OK) return code;
    room = unused();
  }
}

// The dictionary is the output itself, from here to its end; it never wraps.
void Lzma2Decoder::reset_dictionary(WritableBytes room) {
  lzma_.dic = room.data();
  lzma_.dicBufSize = room.size();
  LzmaDec_Init(&lzma_);
  needs_properties_ = true;
}

bool Lzma2Decoder::set_properties(uint8_t properties) {
  const Properties encoded = {properties};
  CLzmaProps decoded;
  if (LzmaProps_Decode(&decoded, encoded.data(), encoded.size()) != SZ_OK) return false;
  if (decoded.lc + decoded.lp > most_literal_bits) return false;

  decoded.dicSize = lzma_.prop.dicSize;
  lzma_.prop = decoded;
  needs_properties_ = false;
  return true;
}

xz_ret Lzma2Decoder::copy_stored_chunk(Reader& input) {
  const uint32_t size = input.big_endian16() + 1;
  const Bytes chunk = input.take(size);
  if (input.failed()) return XZ_DATA_ERROR;
  if (size > unused().size()) return XZ_BUF_ERROR;

  memcpy(unused().data(), chunk.data(), size);

  // Keep the library's account of how far back a later match may reach.
  lzma_.dicPos += size;
  lzma_.processedPos += size;
  if (lzma_.processedPos >= lzma_.prop.dicSize) lzma_.checkDicSize = lzma_.prop.dicSize;
  return XZ_OK;
}

xz_ret Lzma2Decoder::decode_lzma_chunk(Reader& input, uint8_t control) {
  const uint32_t size = ((control & control_size_bits) << 16 | input.big_endian16()) + 1;
  const uint32_t coded_size = input.big_endian16() + 1;
  if (control >= lzma_with_new_properties && !set_properties(input.byte())) return XZ_DATA_ERROR;
  const Bytes coded = input.take(coded_size);
  if (input.failed() || needs_properties_) return XZ_DATA_ERROR;
  if (size > unused().size()) return XZ_BUF_ERROR;

  LzmaDec_InitDicAndState(&lzma_, False, control >= lzma_with_new_state ? True : False);
  SizeT consumed = coded.size();
  ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
  const SRes result = LzmaDec_DecodeToDic(&lzma_, lzma_.dicPos + size, coded.data(), &consumed,
                                          LZMA_FINISH_ANY, &status);

  // This status means: all of `size` written, no match left over, the range coder at rest.
  const bool is_exact = result == SZ_OK && status == LZMA_STATUS_MAYBE_FINISHED_WITHOUT_MARK &&
                        consumed == coded.size();
  return is_exact ? XZ_OK : XZ_DATA_ERROR;
}
