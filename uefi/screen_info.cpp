/*
 * Keeps a description of the frame buffer in a configuration table for the kernel. The table is
 * zeroed and installed first and filled later. Filling starts from the pixel masks: they give the
 * depth, the depth gives the line length, and that gives the buffer size, so the order matters.
 */
#include "uefi/screen_info.h"

#include <bit>
#include <climits>

#include "uefi/firmware/owned.h"

namespace {

constexpr uint8_t uefi_frame_buffer_type = 0x70;
constexpr uint32_t flag_always = 1 << 0;
constexpr uint32_t flag_base_above_4gib = 1 << 1;

constexpr EFI_PIXEL_BITMASK rgb_masks = {0x0000ff, 0x00ff00, 0xff0000, 0xff000000};
constexpr EFI_PIXEL_BITMASK bgr_masks = {0xff0000, 0x00ff00, 0x0000ff, 0xff000000};

// The reference may point into `info`. A format that is neither a bit mask nor RGB is read as BGR.
const EFI_PIXEL_BITMASK& masks_of(const ModeInfo& info) {
  if (info.PixelFormat == PixelBitMask) return info.PixelInformation;
  return info.PixelFormat == PixelRedGreenBlueReserved8BitPerColor ? rgb_masks : bgr_masks;
}

void describe_pixels(screen_info& screen, const ModeInfo& info) {
  const EFI_PIXEL_BITMASK& masks = masks_of(info);
  mask_to_pos_size(masks.RedMask, screen.red_pos, screen.red_size);
  mask_to_pos_size(masks.GreenMask, screen.green_pos, screen.green_size);
  mask_to_pos_size(masks.BlueMask, screen.blue_pos, screen.blue_size);
  mask_to_pos_size(masks.ReservedMask, screen.reserved_pos, screen.reserved_size);
  // Reserved bits count, so four masks of 8 bits give 32.
  screen.depth = static_cast<uint16_t>(screen.red_size + screen.green_size + screen.blue_size +
                                       screen.reserved_size);
  // A scan line may be longer than the visible width. With 1920 pixels it takes 1920 * 32 / 8 =
  // 7680 bytes.
  screen.line_length = static_cast<uint16_t>(info.PixelsPerScanLine * screen.depth / CHAR_BIT);
}

}  // namespace

screen_info* create_screen_info_table() {
  PoolBlock<screen_info> block;
  if (failed(block.allocate(EfiACPIReclaimMemory))) return nullptr;
  *block = {};
  // On failure the block frees itself, so the caller has nothing to clean up.
  if (failed(install_table(QELTA_SCREEN_INFO_TABLE_GUID, block.get()))) return nullptr;
  return block.release();
}

void drop_screen_info_table(screen_info* screen) {
  if (!screen) return;
  // The entry goes first, so that it does not point to freed memory.
  remove_table(QELTA_SCREEN_INFO_TABLE_GUID);
  free_pool(screen);
}

void fill_screen_info(screen_info& screen, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE& mode) {
  screen.type_byte = uefi_frame_buffer_type;
  screen.fixed_word = 1;
  screen.width = static_cast<uint16_t>(mode.Info->HorizontalResolution);
  screen.height = static_cast<uint16_t>(mode.Info->VerticalResolution);
  describe_pixels(screen, *mode.Info);

  // A base of 0x480000000 is split into 0x80000000 and 4, and the flags become 3.
  screen.frame_buffer_base = static_cast<uint32_t>(mode.FrameBufferBase);
  screen.frame_buffer_base_high = static_cast<uint32_t>(mode.FrameBufferBase >> 32);
  screen.frame_buffer_size = uint32_t{screen.line_length} * screen.height;
  screen.flags = flag_always | (mode.FrameBufferBase > highest_address ? flag_base_above_4gib : 0);
}

void mask_to_pos_size(uint32_t mask, uint8_t& pos, uint8_t& size) {
  // For 0, countr_zero would give 32, too wide a shift for the mask. 0x00ff00 gives position 8 and
  // size 8.
  pos = mask == 0 ? 0 : static_cast<uint8_t>(std::countr_zero(mask));
  size = static_cast<uint8_t>(std::bit_width(mask >> pos));
}
