/*
 * Sorts messages by the level at the front of their format, formats those that pass into a buffer
 * on the stack and writes them to the console, with a note after a text that was cut.
 */
#include "uefi/log.h"

#include <array>

#include "uefi/console.h"
#include "uefi/settings.h"
#include "uefi/text/format.h"

namespace {

constexpr int no_level = -1;
constexpr int longest_message = 255;

// Moves `format` past its level header, if it has one.
int take_level(const char*& format) {
  constexpr char level_header = '\001';
  constexpr char continuation = 'c';
  if (format[0] != level_header) return no_level;

  const char code = format[1];
  const bool is_level = code >= '0' && code <= '7';
  // Both headers take two bytes: the byte 1 and '6' give level 6, while 'c' gives no_level.
  if (is_level || code == continuation) format += 2;
  return is_level ? code - '0' : no_level;
}

}  // namespace

int stub_log(const char* format, ...) {
  const int level = take_level(format);
  if (level >= log_level) return 0;
  if (level != no_level) con_out_utf8("EFI stub: ");

  std::array<char, longest_message + 1> message;
  va_list arguments;
  va_start(arguments, format);
  const int length = stub_vsnprintf(message.data(), message.size(), format, arguments);
  va_end(arguments);
  con_out_utf8(message.data());

  // A negative length becomes a huge unsigned one and so counts as cut; 255 still fits, 256 does
  // not.
  if (static_cast<unsigned>(length) <= longest_message) return length;
  con_out_utf8("[Message truncated]\n");
  return -1;
}
