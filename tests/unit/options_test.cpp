// From the load options to the command line, and from that to the settings.

#include "uefi/options.h"

#include "tests/unit/stub_test.h"
#include "uefi/cmdline.h"
#include "uefi/settings.h"

namespace {

using namespace std::string_literals;

TEST(Cmdline, IsTheOptionsInUtf8CutAtABlank) {
  const auto run_of = [](size_t count) { return std::string(count, 'x'); };
  const auto too_long = [](int kept) {
    return said("ERROR: Command line is too long: truncated to " + std::to_string(kept) + " bytes");
  };
  // There is room for 1023 bytes and a NUL. A longer line is cut at the last blank that fits, so
  // that no item is left in half. A blank inside quotes does not serve, nor does a no-break space,
  // hence the last two results of 1 and 0 bytes. The euro sign takes three bytes and cannot be
  // split. The line also ends at a NUL or newline. An unpaired surrogate becomes U+FFFD, but a
  // high one at the very end is dropped.
  const std::tuple<std::u16string, std::string, std::string> cases[] = {
      {u"", "", ""},
      {u"a b\0c"s, "a b", ""},
      {u"a\r\nb", "a\r", ""},
      {u"é€😀\xdc00\xd800x\xd800", "é€😀\ufffd\ufffdx", ""},
      {widen("a " + run_of(1021)), "a " + run_of(1021), ""},
      {widen("a\tb " + run_of(1020)), "a\tb", too_long(3)},
      {widen(run_of(1023) + " y"), run_of(1023), too_long(1023)},
      {widen("a " + run_of(1020)) + u"€", "a", too_long(1)},
      {widen("a \"b c\"\xa0" + run_of(1020)), "a", too_long(1)},
      {u"a\u00a0" + widen(run_of(1030)), "", too_long(0)}};
  for (const auto& [options, expected, console] : cases) {
    Firmware firmware;
    firmware.set_options(options);
    PoolBlock<char> line;
    // The returned size includes the NUL, and the pool block is exactly that long.
    EXPECT_EQ(load_options_to_cmdline(firmware.image, line), expected.size() + 1);
    EXPECT_EQ(line.get(), expected);
    EXPECT_EQ(firmware.pool.at(line.get()).size, expected.size() + 1);
    EXPECT_EQ(firmware.console, console);
  }
}

TEST(Cmdline, MeasuresEveryByteOfOptionsThatAreThere) {
  Firmware firmware;
  Measurer tpm;
  PoolBlock<char> none, line;
  // A size without options behind it gives an empty line and no measurement, which is why one
  // entry is expected below.
  firmware.image.LoadOptionsSize = 8;
  EXPECT_EQ(load_options_to_cmdline(firmware.image, none), 1U);

  firmware.set_options(u"a\nbc");
  // Seven bytes end in the middle of a character. The measurement covers them all, including what
  // follows the newline where the command line stops.
  --firmware.image.LoadOptionsSize;
  load_options_to_cmdline(firmware.image, line);
  EXPECT_THAT(tpm.measured, ElementsAre(Buffer{'a', 0, '\n', 0, 'b', 0, 'c'}));
}

TEST(Options, SetTheSettings) {
  // The number is log_level: 7 untouched, 4 after quiet, 10 after efi=debug, and the later of the
  // two wins. Names must match in full and in case, and a value such as "=0" does not switch
  // anything off. A bare "--" ends the parsing, while "--=x" does not. The no_ form wins over its
  // opposite within one list even when it comes first. The last line has 1024 characters and loses
  // its "!", which leaves a valid quiet.
  const std::pair<std::string, std::string> cases[] = {
      {"  nokaslr Quiet quieter efi video", "7"},
      {"quiet=0 noinitrd=0", "4 noinitrd"},
      {"quiet efi=debug", "10"},
      {"efi=debug quiet", "4"},
      {"efi=novamap,nochunk efi=", "7 novamap"},
      {"\"efi=,novamapx,NOVAMAP,nochunk\"", "7 nochunk"},
      {"efi=disable_early_pci_dma efi=debug", "10 pci"},
      {"efi=no_disable_early_pci_dma,disable_early_pci_dma", "7"},
      {"--=x noinitrd -- quiet", "7 noinitrd"},
      {std::string(1018, ' ') + "quiet!", "4"}};
  for (const auto& [line, expected] : cases) {
    Firmware firmware;
    EXPECT_EQ(parse_stub_options(line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(std::to_string(log_level) + (noinitrd_flag ? " noinitrd" : "") +
                  (novamap_flag ? " novamap" : "") + (nochunk_flag ? " nochunk" : "") +
                  (disable_pci_dma_flag ? " pci" : ""),
              expected)
        << line;
    EXPECT_THAT(firmware.held(), IsEmpty());
  }
  EXPECT_EQ(parse_stub_options(nullptr), EFI_SUCCESS);
  EXPECT_EQ(query_efi_option_byte(), 1);
}

TEST(Options, TheLastVideoItemThatIsUnderstoodWins) {
  // The numbers are kind, mode or width, height, format and depth. An item that is not understood
  // changes nothing. Mode numbers follow C prefixes, so 010 is 8, while sizes are decimal even
  // with a leading zero. A format of -1 means that none was given. The depth keeps 8 bits, so 300
  // becomes 44. "auto" changes the kind and leaves the earlier size standing.
  const std::pair<std::string, std::array<int64_t, 5>> cases[] = {
      {"efifb:", {}},
      {"vesa:auto", {}},
      {"efifb:mode=3x,1024X768,1024x,1024x768-,1024x768-rgbx,x768,autox,,lis", {}},
      {"efifb:mode=2,mode=010", {1, 8}},
      {"efifb:mode=0x1f,junk", {1, 31}},
      {"efifb:mode=", {1, 0}},
      {"efifb:list,0800x0600", {2, 800, 600, -1, 0}},
      {"efifb:1x2-16,3x4-rgb", {2, 3, 4, 0, 0}},
      {"efifb:1x2-bgr", {2, 1, 2, 1, 0}},
      {"efifb:1x2-300", {2, 1, 2, -1, 44}},
      {"efifb:1x2,auto", {3, 1, 2, -1, 0}},
      {"efifb:auto video=efifb:list", {4}}};
  for (const auto& [value, expected] : cases) {
    Firmware firmware;
    parse_stub_options(("video=" + value).c_str());
    const auto [kind, number, height, format, depth] = graphics_request;
    EXPECT_THAT(expected, ElementsAre(static_cast<int>(kind), number, height, format, depth))
        << value;
  }
}

}  // namespace
