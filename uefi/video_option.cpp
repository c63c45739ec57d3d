#include "uefi/video_option.h"

#include "uefi/firmware/graphics_protocol.h"
#include "uefi/settings.h"
#include "uefi/text/char_class.h"
#include "uefi/text/numbers.h"
#include "uefi/text/parameters.h"

namespace {

// False unless a digit is at the cursor.
template <typename T>
bool take_decimal(const char*& cursor, T& value) {
  if (!is_digit(*cursor)) return false;
  value = static_cast<T>(str_to_u64(cursor, &cursor, 10));
  return true;
}

bool take_colour(const char*& cursor, mode_request& request) {
  if (take_prefix(cursor, "rgb")) {
    request.pixel_format = PixelRedGreenBlueReserved8BitPerColor;
    return true;
  }
  if (take_prefix(cursor, "bgr")) {
    request.pixel_format = PixelBlueGreenRedReserved8BitPerColor;
    return true;
  }
  return take_decimal(cursor, request.depth);
}

void parse_resolution(const char* item) {
  mode_request request = {RequestKind::resolution, 0, 0, any_pixel_format, any_depth};
  if (!take_decimal(item, request.mode_or_width)) return;
  if (!take_prefix(item, "x") || !take_decimal(item, request.height)) return;
  if (take_prefix(item, "-") && !take_colour(item, request)) return;
  if (ends_item(*item)) graphics_request = request;
}

void parse_mode_number(const char* number) {
  const uint64_t mode = str_to_u64(number, &number, base_from_prefix);
  if (!ends_item(*number)) return;
  graphics_request.kind = RequestKind::mode_number;
  graphics_request.mode_or_width = static_cast<uint32_t>(mode);
}

void parse_item(const char* item) {
  if (take_prefix(item, "mode=")) {
    parse_mode_number(item);
  } else if (first_item_is(item, "auto")) {
    graphics_request.kind = RequestKind::automatic;
  } else if (first_item_is(item, "list")) {
    graphics_request.kind = RequestKind::list;
  } else {
    parse_resolution(item);
  }
}

}  // namespace

void parse_video_option(const char* list) {
  for (; *list != '\0'; list = next_item(list)) parse_item(list);
}
