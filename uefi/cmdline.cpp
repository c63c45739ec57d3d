/*
 * Turns the load options into a command line in two passes, one that measures its length in UTF-8
 * and one that formats it into a block of that size. prepare_cmdline then has the stub's options
 * parsed from the result.
 */
#include "uefi/cmdline.h"

#include "uefi/log.h"
#include "uefi/measure.h"
#include "uefi/options.h"
#include "uefi/text/char_class.h"
#include "uefi/text/format.h"
#include "uefi/text/unicode.h"

namespace {

// Gives the stub's options when the load options give an empty line.
constexpr const char* builtin_cmdline = "";

// How many bytes of UTF-8 the line takes from the options.
uint32_t measure_line(const char16_t* next, const char16_t* end) {
  uint32_t length = 0;
  uint32_t cut_point = 0;
  bool in_quotes = false;
  while (next != end && *next != u'\0' && *next != u'\n') {
    // A high surrogate in last place has no partner, and decoding it could read past the end.
    if (is_high_surrogate(*next) && next + 1 == end) break;

    const char32_t c = take_utf16(next);
    if (c == '"') in_quotes = !in_quotes;
    // Taken before the blank is added, so a cut leaves it out. Blanks in quotes do not count, and
    // without a usable blank the line is cut to nothing.
    if (!in_quotes && is_ascii(c) && is_blank(static_cast<char>(c))) cut_point = length;

    length += utf8_size(c);
    if (length > longest_cmdline) {
      stub_log(LEVEL_ERROR "ERROR: Command line is too long: truncated to %d bytes\n", cut_point);
      return cut_point;
    }
  }
  return length;
}

}  // namespace

uint32_t load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, PoolBlock<char>& line) {
  const char16_t* const options = image.LoadOptions;
  uint32_t length = 0;
  if (options && image.LoadOptionsSize != 0) {
    // Covers all the bytes, even those after a NUL or line feed that the line leaves out.
    measure_tagged_data(address_of(options), image.LoadOptionsSize, MEASURE_LOAD_OPTIONS);
    length = measure_line(options, options + image.LoadOptionsSize / sizeof(char16_t));
  }

  const uint32_t size = length + 1;
  // 0 is free to mean failure, as even an empty line has size 1.
  if (failed(line.allocate(EfiLoaderData, size))) return 0;
  stub_snprintf(line.get(), size, "%.*ls", length, options);
  return size;
}

Status prepare_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, PoolBlock<char>& line) {
  if (load_options_to_cmdline(image, line) == 0) {
    stub_log(LEVEL_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
    return EFI_OUT_OF_RESOURCES;
  }

  Status status = *line == '\0' ? parse_stub_options(builtin_cmdline) : EFI_SUCCESS;
  if (!failed(status)) status = parse_stub_options(line.get());
  if (failed(status)) stub_log(LEVEL_ERROR "ERROR: Failed to parse options\n");
  return status;
}
