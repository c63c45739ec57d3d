#include "uefi/graphics_mode.h"

#include <optional>
#include <utility>

#include "uefi/console.h"
#include "uefi/firmware/owned.h"
#include "uefi/log.h"
#include "uefi/screen_info.h"
#include "uefi/settings.h"

namespace {

using Output = EFI_GRAPHICS_OUTPUT_PROTOCOL;

std::optional<ModeInfo> query_mode(Output& output, uint32_t mode) {
  Uintn size = 0;
  PoolBlock<ModeInfo> info;
  const Status status =
      info.acquire([&](ModeInfo** block) { return output.QueryMode(&output, mode, &size, block); });
  if (failed(status)) return std::nullopt;
  return *info;
}

// None for the current mode, and for one that cannot be used.
std::optional<ModeInfo> query_alternative(Output& output, uint32_t mode) {
  if (mode == output.Mode->Mode) return std::nullopt;
  const std::optional<ModeInfo> info = query_mode(output, mode);
  return info && is_usable(*info) ? info : std::nullopt;
}

uint8_t depth_of(const ModeInfo& info) {
  return format_bits_per_pixel(info.PixelFormat, info.PixelInformation);
}

uint32_t choose_by_number(Output& output, uint32_t wanted) {
  const uint32_t current = output.Mode->Mode;
  if (wanted == current) return current;

  if (wanted >= output.Mode->MaxMode) {
    stub_log(LEVEL_ERROR "ERROR: Requested mode is invalid\n");
    return current;
  }
  const std::optional<ModeInfo> info = query_mode(output, wanted);
  if (!info) {
    stub_log(LEVEL_ERROR "ERROR: Couldn't get mode information\n");
    return current;
  }
  if (!is_usable(*info)) {
    stub_log(LEVEL_ERROR "ERROR: Invalid PixelFormat\n");
    return current;
  }
  return wanted;
}

bool matches(const ModeInfo& info, const mode_request& request) {
  return info.HorizontalResolution == request.mode_or_width &&
         info.VerticalResolution == request.height &&
         (request.pixel_format == any_pixel_format || request.pixel_format == info.PixelFormat) &&
         (request.depth == any_depth || request.depth == depth_of(info));
}

uint32_t choose_by_resolution(Output& output, const mode_request& request) {
  if (matches(*output.Mode->Info, request)) return output.Mode->Mode;

  for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode) {
    const std::optional<ModeInfo> info = query_alternative(output, mode);
    if (info && matches(*info, request)) return mode;
  }
  stub_log(LEVEL_ERROR "ERROR: Couldn't find requested mode\n");
  return output.Mode->Mode;
}

// Area first, then depth.
std::pair<uint32_t, uint8_t> rank_of(const ModeInfo& info) {
  return {info.HorizontalResolution * info.VerticalResolution, depth_of(info)};
}

uint32_t choose_largest(Output& output) {
  uint32_t best = output.Mode->Mode;
  auto best_rank = rank_of(*output.Mode->Info);
  for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode) {
    const std::optional<ModeInfo> info = query_alternative(output, mode);
    if (!info) continue;
    if (const auto rank = rank_of(*info); rank > best_rank) {
      best = mode;
      best_rank = rank;
    }
  }
  return best;
}

const char* format_text(GraphicsPixelFormat format) {
  switch (format) {
    case PixelRedGreenBlueReserved8BitPerColor: return "rgb";
    case PixelBlueGreenRedReserved8BitPerColor: return "bgr";
    case PixelBitMask: return "";
    case PixelBltOnly: return "blt";
    default: return "xxx";
  }
}

void list_modes(Output& output) {
  stub_log("Available graphics modes are 0-%u\n", output.Mode->MaxMode - 1);
  con_out_utf8("  * = current mode\n  - = unusable mode\n");
  for (uint32_t mode = 0; mode < output.Mode->MaxMode; ++mode) {
    const std::optional<ModeInfo> info = query_mode(output, mode);
    if (!info) continue;
    // With its precision of 0, a depth of 0 shows as nothing.
    stub_log("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", mode,
             mode == output.Mode->Mode ? '*' : ' ', is_usable(*info) ? ' ' : '-',
             info->HorizontalResolution, info->VerticalResolution, format_text(info->PixelFormat),
             info->PixelFormat == PixelBitMask ? depth_of(*info) : 0);
  }
}

void pause_for_reader() {
  constexpr uint32_t ten_seconds = 10'000'000;
  con_out_utf8("\nPress any key to continue (or wait 10 seconds)\n");

  EFI_INPUT_KEY key;
  const Status status = wait_key_or_timeout(ten_seconds, key);
  if (failed(status) && status != EFI_TIMEOUT) {
    stub_log(LEVEL_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
    boot_services().Stall(ten_seconds);
  }
}

}  // namespace

uint8_t format_bits_per_pixel(GraphicsPixelFormat format, const EFI_PIXEL_BITMASK& masks) {
  constexpr uint8_t four_bytes = 32;
  if (format != PixelBitMask) return four_bytes;

  uint8_t lowest = 0;
  uint8_t span = 0;
  mask_to_pos_size(masks.RedMask | masks.GreenMask | masks.BlueMask | masks.ReservedMask, lowest,
                   span);
  return span;
}

uint32_t choose_mode(Output& output) {
  switch (graphics_request.kind) {
    case RequestKind::mode_number: return choose_by_number(output, graphics_request.mode_or_width);
    case RequestKind::resolution: return choose_by_resolution(output, graphics_request);
    case RequestKind::automatic: return choose_largest(output);
    case RequestKind::list:
      list_modes(output);
      pause_for_reader();
      break;
    case RequestKind::none: break;
  }
  return output.Mode->Mode;
}
