// The file as boot loaders, firmware and signing tools read it: by offset.

#include <gmock/gmock.h>

#include "tests/support/image.h"
#include "tests/support/process.h"

namespace {

using testing::ElementsAre;

std::vector<uint32_t> words_at(const Image& image, size_t offset, size_t count) {
  std::vector<uint32_t> words;
  for (size_t i = 0; i < count; ++i) words.push_back(number_at(image.bytes, offset + 4 * i));
  return words;
}

Buffer slice(const Image& image, size_t start, size_t end) {
  return buffer_of(Bytes(image.bytes).subspan(start, end - start));
}

TEST(Layout, BootHeaderAndTagLeadToThePayload) {
  const Image image(code_like(5001), "0x5bacc");
  constexpr uint32_t eor = 0xe2255a4d, nop = 0xe1a00000;
  EXPECT_THAT(words_at(image, 0, 9),
              ElementsAre(eor, eor, nop, nop, nop, nop, nop, nop, 0xea0003f6));
  EXPECT_THAT(words_at(image, 0x24, 7), ElementsAre(0x016f2818, 0, image.bytes.size(), 0x04030201,
                                                    0x45454545, image["tag_table"], 0x40));

  const Address size_word = image["payload_size_word"];
  EXPECT_THAT(words_at(image, image["tag_table"], 7),
              ElementsAre(6, 0x5a534c4b, size_word, 0x5bacc, 0x8000, 0x10000, 0));
  EXPECT_EQ(number_at(image.bytes, size_word), 5001U);

  const Buffer stream = slice(image, image["payload_start"], size_word);
  EXPECT_EQ(buffer_of(run({"xz", "-dc", write_file(scratch_path("k.xz"), stream)})), image.kernel);
  EXPECT_EQ(number_at<uint16_t>(stream, 6), 0x0100) << "the check is CRC32";
  EXPECT_EQ(number_at<uint64_t>(stream, 12), 0x001e012100070102U) << "ARM filter, LZMA2, 128 MiB";
}

TEST(Layout, PeHeaderCoversFileBssStackAndHeap) {
  const Image image(code_like(5001));
  const uint32_t data = align_up(image["payload_end"], 0x1000);
  const uint32_t text_size = data - 0x1000;
  const uint32_t heap_end = image["bss_end"] + 0x1000 + 0x10000;
  const uint32_t data_size = align_up(heap_end - data, 0x200);

  EXPECT_EQ(image["got_start"], data);
  EXPECT_EQ(image.bytes.size(), data + 0x200);
  EXPECT_THAT(words_at(image, 0x40, 6), ElementsAre(0x4550, 0x000201c2, 0, 0, 0, 0x03060090));
  EXPECT_THAT(words_at(image, 0x58, 24),
              ElementsAre(0x1402010b, text_size, data_size, 0, image["uefi_image_entry"], 0x1000,
                          data, 0, 0x1000, 0x200, 0, 3, 0, 0, align_up(heap_end, 0x1000), 0x1000, 0,
                          10, 0, 0, 0, 0, 0, 6));
  EXPECT_EQ(number_at(image.bytes, 0x68) % 4, 0U) << "entered in ARM state";
  EXPECT_EQ(slice(image, 0xb8, 0xe8), Buffer(48));
  EXPECT_EQ(slice(image, 0xe8, 0x140),
            packed(".text\0\0", text_size, 0x1000, text_size, 0x1000, 0, 0, 0, 0x60000020,  //
                   ".data\0\0", data_size, data, 0x200, data, 0, 0, 0, 0xc0000040,          //
                   0xe320f000, 0xe320f000));
  EXPECT_EQ(slice(image, 0x140, 0x1000), Buffer(0x1000 - 0x140));
}

}  // namespace
