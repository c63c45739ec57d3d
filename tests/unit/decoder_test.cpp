// The heap, and the decoder against streams made by liblzma.

#include <gmock/gmock.h>

#include <random>

#include "boot/heap.h"
#include "boot/payload.h"
#include "tests/support/arena.h"
#include "tests/support/streams.h"

namespace {

const std::string corrupt = "XZ-compressed data is corrupt";
const std::string unsupported =
    "Input was encoded with settings that are not supported by this XZ decoder";

// Resets the allocator as well as its range: with heap_next at 0 the next block comes from the new
// start, and blocks still live are forgotten. An end of 0 means no limit.
void set_heap(Address start, Address end) {
  heap_start = start;
  heap_end = end;
  heap_next = 0;
  heap_live_count = 0;
}

Address allocate(int32_t size) { return address_of(bump_alloc(size)); }

TEST(Heap, HandsOutAlignedBlocksAndStartsOverWhenEmpty) {
  // The start is rounded up to 8 bytes, 0x1001 to 0x1008. Three bytes from there end at 0x100b, so
  // the next block is at 0x1010, and 0xf0 more would reach 0x1100. Only the two blocks handed out
  // count as live, so two calls of bump_free, even with null, empty the heap. Then 0xf7 bytes end
  // at 0x10ff, just below the limit.
  set_heap(0x1001, 0x1100);
  EXPECT_EQ(allocate(-1), 0U);
  EXPECT_EQ(allocate(3), 0x1008U);
  EXPECT_EQ(allocate(0), 0x1010U);
  EXPECT_EQ(allocate(0xf0), 0U) << "it would end exactly at the limit";
  EXPECT_EQ(allocate(1), 0U) << "and the refusal lasts";
  bump_free(nullptr);
  EXPECT_EQ(allocate(1), 0U) << "one block is still live";
  bump_free(nullptr);
  EXPECT_EQ(allocate(0xf7), 0x1008U);

  set_heap(0x1000, 0);
  EXPECT_EQ(allocate(INT32_MAX), 0x1000U) << "no limit";

  set_heap(0xf0000000, 0xf0010000);
  // 0xf0000000 + 0x10000008 is 8 in 32 bits, which would look as if it were below the end.
  EXPECT_EQ(allocate(0x10000008), 0U) << "the end must not wrap";
  EXPECT_EQ(allocate(8), 0U);
}

class Decoder : public testing::Test {
 protected:
  // heap_ is set before this body runs, and arena_ before heap_, because members are initialized
  // in the order of their declaration. Keep that order.
  Decoder() { set_heap(heap_, heap_ + 0x10000); }

  // The message, or nothing for success. Input and output have exactly their sizes.
  std::string decode(const Buffer& stream, uint32_t size) {
    // Static, because the callback is a plain function pointer and its lambda can capture nothing.
    static std::string message;
    message.clear();
    const Buffer payload = buffer_of(stream + packed(size));
    output = Buffer(size);
    const int result =
        decode_xz_payload(payload, output.data(), [](const char* text) { message = text; });
    EXPECT_EQ(result, message.empty() ? 0 : -1);
    // Holds after errors too: the decoder has to free all it allocated on each way out.
    EXPECT_EQ(heap_live_count, 0);
    return message;
  }

  Arena arena_;
  const Address heap_ = address_of(arena_.take_block(0x10000));
  Buffer output;
};

// Code, then what cannot be compressed, then matches that reach back over that.
Buffer mixed_data() { return code_like(50'000) + noise(150'000) + code_like(50'003); }

TEST_F(Decoder, DecodesWhatLiblzmaEncodes) {
  // The sizes are chosen for the edges. 100'002 leaves two bytes after the last 4-byte ARM
  // instruction. 70'000 bytes of noise need more than one stored chunk, which holds 64 KiB at
  // most, and 5'000'000 equal bytes need at least three chunks of up to 2 MiB. Blocks of 30'001
  // bytes make the branch filter start again at places that are not multiples of 4.
  const std::tuple<const char*, Buffer, Encoding> cases[] = {
      {"as packed", code_like(100'002), {}},
      {"one byte", {7}, {}},
      {"no block", {}, {}},
      {"no check", code_like(1000), {.check = LZMA_CHECK_NONE}},
      {"no filter", code_like(1000), {.filters_before_lzma2 = {}}},
      {"stored first", noise(70'000) + code_like(5000), {}},
      {"stored between", mixed_data(), {}},
      {"small dictionary", mixed_data(), {.dictionary_size = 4096}},
      {"largest tables", code_like(20'000), {.lc = 1, .lp = 3, .pb = 4}},
      {"chunks of 2 MiB", Buffer(5'000'000, 0xeb), {}},
      {"short chunks", mixed_data(), {.filters_before_lzma2 = {}, .flush_every = 777}},
      {"blocks at odd places", mixed_data(), {.block_size = 30'001}}};
  for (const auto& [name, data, encoding] : cases) {
    EXPECT_EQ(decode(encode(data, encoding), data.size()), "") << name;
    EXPECT_TRUE(output == data) << name;
  }
}

TEST_F(Decoder, NamesWhatItCannotDo) {
  const Buffer data = code_like(1000);
  const Encoding others[] = {{.check = LZMA_CHECK_CRC64},
                             {.check = LZMA_CHECK_SHA256},
                             {.filters_before_lzma2 = {LZMA_FILTER_ARMTHUMB}},
                             {.filters_before_lzma2 = {LZMA_FILTER_ARM, LZMA_FILTER_ARM}}};
  for (const Encoding& encoding : others) {
    EXPECT_EQ(decode(encode(data, encoding), data.size()), unsupported);
  }
  EXPECT_EQ(decode(data, 1), "Input is not in the XZ format (wrong magic bytes)");

  for (const uint32_t heap_size : {16, 4096}) {
    // Takes the place of the fixture's 64 KiB, which are enough for the other tests.
    set_heap(heap_, heap_ + heap_size);
    EXPECT_EQ(decode(encode(data), data.size()), "XZ decompressor ran out of memory");
  }
}

TEST_F(Decoder, HoldsTheOutputToTheSizeWord) {
  // One buffer compresses and the other does not, so the limit is tested for coded and for stored
  // chunks. The right size would be 1000.
  for (const Buffer& data : {code_like(1000), noise(1000)}) {
    for (const uint32_t size : {0, 999, 1001}) EXPECT_EQ(decode(encode(data), size), corrupt);
  }
}

TEST_F(Decoder, RefusesAChunkWithBytesLeftOver) {
  const Buffer data(100, 'a');
  Buffer stream = encode(data);
  // The stream header and the block header have 12 bytes each. The chunk header has a control
  // byte, two sizes of two bytes and the properties, so byte 4 is the low half of the coded size
  // less one.
  constexpr size_t chunk = 24, chunk_header_size = 6;
  uint8_t& coded_size_less_one = stream[chunk + 4];
  // Has to be worked out before the size grows. The reference must not be used after the insert,
  // which may move the buffer.
  const size_t chunk_end = chunk + chunk_header_size + coded_size_less_one + 1;
  coded_size_less_one += 4;
  // Four bytes keep the block's alignment, so its padding stays right.
  stream.insert(stream.begin() + chunk_end, 4, 0);
  stream[stream.size() - 18] += 4;  // The block's size in the index.
  // The checksums have moved along with the insert, so the altered stream itself has to show where
  // they are.
  mend_checksums(stream, Buffer(stream));
  EXPECT_EQ(decode(stream, data.size()), corrupt);
}

TEST_F(Decoder, RefusesAWrongIndexRecordWithTheRightCrc32) {
  const Buffer data(100, 'a');
  const Buffer stream = encode(data);
  constexpr size_t index_size = 8, footer_size = 12;
  const Buffer blocks(stream.begin(), stream.end() - footer_size - index_size);
  const uint32_t unpadded_size = stream[blocks.size() + 2];

  // Adding the polynomial to a message leaves its CRC32 as it was.
  constexpr uint64_t polynomial = 0x1db710641;
  // The change of 0 proves that a rebuilt index is accepted. The polynomial then flips bits in
  // both sizes: its low 32 bits go into the first, and bit 32 turns the second from 100 into 101.
  for (const uint64_t change : {uint64_t{0}, polynomial}) {
    Buffer index = {0, 1};
    for (uint32_t size : {unpadded_size ^ uint32_t(change), uint32_t(data.size() ^ change >> 32)}) {
      // Seven bits to a byte, lowest first, with 0x80 on all but the last: 100 is the single byte
      // 0x64.
      for (; size >= 0x80; size >>= 7) index.push_back(size | 0x80);
      index.push_back(size);
    }
    index.resize(align_up(index.size(), 4));
    // The two zeros are the checksums of the index and the footer, filled in below. The footer
    // stores the index size in words less one, and the checksum is one word more, so index.size()
    // / 4 is right as it stands.
    Buffer forged =
        blocks + index + packed(0, 0, uint32_t(index.size() / 4)) + Buffer{0, 1, 'Y', 'Z'};
    mend_checksums(forged, Buffer(forged));
    EXPECT_EQ(decode(forged, data.size()), change == 0 ? "" : corrupt);
  }
}

TEST_F(Decoder, MissesNoFlippedBitAndNoMissingEnd) {
  const Buffer data = code_like(300);
  const Buffer stream = encode(data, {.block_size = 200});
  for (size_t bit = 0; bit < 8 * stream.size(); ++bit) {
    Buffer damaged = stream;
    damaged[bit / 8] ^= 1 << bit % 8;
    // Properties that are never used can change without harm.
    EXPECT_EQ(decode(damaged, data.size()).empty(), decode_with_liblzma(damaged, 300).has_value())
        << "bit " << bit;
  }
  // From six bytes on the magic number is complete, so a cut has to be reported as corruption, not
  // as a wrong format.
  for (size_t size = 6; size < stream.size(); ++size) {
    EXPECT_EQ(decode(buffer_of(Bytes(stream).first(size)), data.size()), corrupt) << size;
  }
}

TEST_F(Decoder, NeverAcceptsDamageThatLiblzmaRefuses) {
  const Buffer data = code_like(1500) + noise(300) + code_like(600);
  // Two of the streams have no check of their data, so damage there has to be found by the
  // decoding itself.
  const Buffer streams[] = {
      encode(data), encode(data, {.check = LZMA_CHECK_NONE, .block_size = 1001}),
      encode(data, {.check = LZMA_CHECK_NONE, .filters_before_lzma2 = {}, .flush_every = 150})};
  // The fixed seed makes a failing round come out the same each time.
  std::mt19937 random(1);
  int accepted = 0;
  for (int round = 0; round < 30'000; ++round) {
    const Buffer& stream = streams[round % std::size(streams)];
    Buffer damaged = stream;
    for (int changes = 1 + random() % 3; changes > 0; --changes) {
      // The framing is at the two ends, and gets as much as all the rest.
      const size_t reach = random() % 2 ? stream.size() : 40;
      const size_t place = random() % 2 ? random() % reach : stream.size() - 1 - random() % reach;
      damaged[place] = random() % 2 ? random() : damaged[place] ^ 1 << random() % 8;
    }
    mend_checksums(damaged, stream);

    // Only acceptance is compared. A stream that the decoder refuses and liblzma takes is passed
    // over.
    if (!decode(damaged, data.size()).empty()) continue;
    ++accepted;
    // If liblzma refuses, the optional is empty and equals no output, so this fails as well.
    ASSERT_TRUE(decode_with_liblzma(damaged, data.size()) == output) << "round " << round;
  }
  EXPECT_GT(accepted, 100) << "the comparison has to be made at all";
}

}  // namespace
