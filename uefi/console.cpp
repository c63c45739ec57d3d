/*
 * Sends text to the firmware in short pieces of UTF-16, and waits for a key with the help of a
 * timer event. Both work through the system table's protocols.
 */
#include "uefi/console.h"

#include "uefi/firmware/owned.h"
#include "uefi/text/unicode.h"

Status con_out_utf16(const char16_t* text) {
  return system_table->ConOut->OutputString(system_table->ConOut, text);
}

void con_out_utf8(const char* text) {
  // A piece goes out once it is this long. Its last character may take two units.
  constexpr int full_piece = 126;
  std::array<char16_t, full_piece + 2> piece;

  while (*text != '\0') {
    char16_t* end = piece.data();
    // At 125 units one more character may still add two, a pair or a carriage return with its line
    // feed. That makes 127, and the NUL takes the last place.
    while (*text != '\0' && end - piece.data() < full_piece) {
      if (*text == '\n') *end++ = u'\r';
      end = put_utf16(end, take_utf8(text));
    }
    *end = u'\0';
    con_out_utf16(piece.data());
  }
}

Status wait_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key) {
  constexpr uint64_t ticks_per_microsecond = 10;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* const input = system_table->ConIn;
  if (!input) return EFI_UNSUPPORTED;

  OpenEvent timer;
  Status status = timer.acquire([](Event* event) {
    return boot_services().CreateEvent(EVT_TIMER, 0, nullptr, nullptr, event);
  });
  if (failed(status)) return status;

  // The timer counts in units of 100 ns. The product is made in 64 bits, so no 32-bit time
  // overflows it.
  status =
      boot_services().SetTimer(timer.get(), TimerRelative, microseconds * ticks_per_microsecond);
  if (failed(status)) return status;

  const std::array events = {input->WaitForKey, timer.get()};
  Uintn first = 0;
  status = boot_services().WaitForEvent(events.size(), events.data(), &first);
  if (failed(status)) return status;
  // The index follows the order of `events`, where the key comes first.
  return first == 0 ? input->ReadKeyStroke(input, &key) : EFI_TIMEOUT;
}
