// Files named in the load options, and the initrd.

#include "tests/unit/stub_test.h"
#include "uefi/initrd.h"
#include "uefi/settings.h"

namespace {

using namespace std::string_literals;

// Expects a Firmware to be alive already, since firmware() is used for both the options and the
// image. With the default limits, neither a soft nor a hard limit is named.
Status load(const std::string& options, PageRun& files, page_limits limits = {}) {
  firmware().set_options(widen(options));
  return load_files_from_cmdline(firmware().image, u"f=", limits, files);
}

Buffer contents_of(const PageRun& files) { return buffer_of(Bytes(files.data(), files.size())); }

// Every file on the volume is empty, so each case ends in EFI_NOT_READY and the names passed to
// OpenFile are the real result.
TEST(Files, AreFoundAnywhereInTheRawOptions) {
  const std::string longest(255, 'n');
  // "f=" matches anywhere, even inside "xf=", after "--" and past a NUL, but at the very end of
  // the options it names nothing. A blank or NUL straight after it gives an empty name. Leading
  // separators are dropped and "/" becomes "\", so "\/d/e" opens "d\e". A name stops at 255
  // characters and the search goes on right behind it, which is how the last case still finds
  // "f=a".
  const std::pair<std::string, Texts> cases[] = {{"a f", {}},
                                                 {"f=", {}},
                                                 {"f=\0"s, {""}},
                                                 {"f= a", {""}},
                                                 {"xf=a -- f=b\nf=a\0f=b"s, {"a", "b", "a", "b"}},
                                                 {"f=\\/d/e f=//", {"d\\e", ""}},
                                                 {"f=" + longest + "f=a", {longest, "a"}}};
  for (const auto& [options, names] : cases) {
    Firmware firmware;
    Volume volume({{"", {}}, {"a", {}}, {"b", {}}, {"d\\e", {}}, {longest, {}}});
    PageRun files;
    EXPECT_EQ(load(options, files), EFI_NOT_READY);
    Texts opened = firmware.calls_to("OpenFile");
    for (std::string& call : opened) call.erase(0, "OpenFile "s.size());
    EXPECT_EQ(opened, names);
    EXPECT_THAT(firmware.held(), IsEmpty());
  }
}

// The sizes are picked around the page boundary: 0 bytes need no page, 4096 fill one, 4097 need a
// second, and 4197 still fit in two, so "small" causes no allocation.
TEST(Files, AreJoinedAndMoveOnlyWhenTheyNeedMorePages) {
  Firmware firmware;
  Volume volume({{"page", noise(4096)}, {"byte", {1}}, {"none", {}}, {"small", noise(100, 2)}});
  PageRun files;
  EXPECT_EQ(load("f=none f=page f=byte f=small", files, {.soft = 0x1fff, .hard = 0x41ffffff}),
            EFI_SUCCESS);
  EXPECT_EQ(contents_of(files), noise(4096) + Buffer{1} + noise(100, 2));
  // An attempt below the soft limit comes first and is refused here, so a second one below the
  // hard limit follows. This happens once for "page" and again when "byte" makes the run grow.
  EXPECT_THAT(firmware.calls_to("AllocatePages"),
              ElementsAre("AllocatePages 1 below 1fff", "AllocatePages 1 below 41ffffff",
                          "AllocatePages 2 below 1fff", "AllocatePages 2 below 41ffffff"));
  // Counts are in hex. The second Read asks for 0x448 = 1096 bytes, so the first gave 3000 of the
  // 4096: a short read must be continued, not taken as the end. The empty file is not read at all.
  EXPECT_THAT(firmware.calls_to("Read"), ElementsAre("Read 1000", "Read 448", "Read 1", "Read 64"));
  // One run of two pages is left, so the single page used at first was freed once its contents had
  // moved.
  EXPECT_THAT(firmware.held(), ElementsAre("pages 2"));
}

TEST(Files, AFailureOnTheSecondLeavesNothingBehind) {
  const std::string no_memory = "Failed to allocate memory for files";
  // "-" makes no call fail; there the claimed size does the harm. With 5001 the file ends one byte
  // early. 0x100000000 + 5000 would look like 5000 if cut to 32 bits. 0xffffffff fits in 32 bits,
  // but together with the one byte of the first file it comes to 0x100000000.
  const std::tuple<std::string, uint64_t, Status, std::string> cases[] = {
      {"HandleProtocol", 5000, EFI_DEVICE_ERROR, "Failed to handle fs_proto"},
      {"OpenVolume", 5000, EFI_DEVICE_ERROR, "Failed to open volume"},
      {"OpenFile", 5000, EFI_DEVICE_ERROR, "Failed to open file: d\\b"},
      {"GetInfo 250", 5000, EFI_DEVICE_ERROR, "Failed to get file info"},
      {"AllocatePages", 5000, EFI_DEVICE_ERROR, no_memory},
      {"Read", 5000, EFI_DEVICE_ERROR, "Failed to read file"},
      {"-", 5001, EFI_LOAD_ERROR, "Failed to read file"},
      {"-", 0x100000000 + 5000, EFI_OUT_OF_RESOURCES, no_memory},
      {"-", 0xffffffff, EFI_OUT_OF_RESOURCES, no_memory}};
  for (const auto& [failing, claimed_size, status, error] : cases) {
    Firmware firmware;
    Volume volume({{"a", {1}}, {"d\\b", noise(5000)}});
    firmware.fail(failing, EFI_DEVICE_ERROR, 2);
    // The size is changed when the second file is opened, so the first is still loaded with its
    // true size.
    firmware.before_call = [&, size = claimed_size](const std::string& call) {
      if (call == "OpenFile d\\b") volume.claimed_size = size;
    };
    PageRun files;
    EXPECT_EQ(load("f=a f=d/b", files), status);
    EXPECT_EQ(firmware.console, said("ERROR: " + error));
    // files is still in scope, so the page with the first file's byte has to be given up by the
    // failing load itself.
    EXPECT_THAT(firmware.held(), IsEmpty());
  }
}

TEST(Files, BelieveNoSizeThatIsNotThere) {
  Firmware firmware;
  Volume volume({{"a", {1}}});
  PageRun files;
  // No options have been set, so this size has nothing behind it. The outcome must be the same as
  // for options that name no file.
  firmware.image.LoadOptionsSize = 100;
  EXPECT_EQ(load_files_from_cmdline(firmware.image, u"f=", {}, files), EFI_NOT_READY);

  firmware.before_call = [&](const std::string& call) {
    if (!call.starts_with("GetInfo")) return;
    // The handle exists once the file is open, so its Read is replaced at GetInfo, the step
    // between opening and reading.
    volume.handles.back().Read = [](EFI_FILE_PROTOCOL*, Uintn* size, void*) {
      // One byte too many; a further Read would be for bytes that the file never had.
      return std::exchange(*size, 2) == 1 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
    };
  };
  // EFI_LOAD_ERROR shows that the excess was noticed at once. Had the loader gone on with 1 - 2
  // bytes left, the unsigned count would have wrapped and the next Read would have returned
  // EFI_DEVICE_ERROR.
  EXPECT_EQ(load("f=a", files), EFI_LOAD_ERROR);
}

TEST(Files, MayLieOnAnotherVolume) {
  // A device path node has a four-byte header of type, subtype and length, here 4 and 4 for a file
  // path, then the name in UTF-16. The length is a parameter so that it can disagree with the
  // text.
  const auto file_node = [](const std::string& text, int length) {
    Buffer node = packed<uint8_t, uint8_t, uint16_t>(4, 4, length);
    for (const char16_t unit : text) node = node + packed(unit);
    return node;
  };
  const std::string longest(255, 'n');
  // The node's length bounds the name: 6 = 4 + 2 holds "b" without a NUL. 516 = 4 + 256 * 2 is the
  // longest accepted name, 255 characters and a NUL, while 518 has one character more. A length of
  // 3 is less than the header itself. The last node is of another type and is the one failure that
  // prints a warning.
  const std::tuple<Buffer, Status, std::string> cases[] = {
      {{}, EFI_SUCCESS, ""},
      {file_node("b", 6), EFI_SUCCESS, ""},
      {file_node(longest + '\0', 516), EFI_SUCCESS, ""},
      {file_node(longest + "n\0"s, 518), EFI_LOAD_ERROR, ""},
      {file_node("", 3), EFI_LOAD_ERROR, ""},
      {{1, 10, 4, 0}, EFI_LOAD_ERROR, said("WARNING: Unexpected device path node type: (1, a)")}};
  for (const auto& [node, status, console] : cases) {
    Firmware firmware;
    // Both names on the other volume hold the same byte, so all successful cases share the
    // expected contents {1, 2}.
    Volume own({{"a", {1}}}), other({{"b", {2}}, {longest, {2}}});
    PathParser parser(other);
    parser.last_node = node;
    PageRun files;
    EXPECT_EQ(load("f=a f=disk:b", files), status);
    // A failure on the second file also drops the byte already read from the first.
    EXPECT_EQ(contents_of(files), failed(status) ? Buffer() : Buffer({1, 2}));
    EXPECT_EQ(firmware.console, console);
    // One lookup serves the whole load, although the options name two files.
    EXPECT_EQ(firmware.calls_to("LocateProtocol").size(), 1U);
    EXPECT_THAT(firmware.pool, IsEmpty());
  }
}

TEST(Initrd, ComesFromTheDeviceOrElseFromFiles) {
  const std::string from_device =
      said("Loaded initrd from QELTA_EFI_INITRD_MEDIA_GUID device path");
  const std::string measured = from_device + said("Measured initrd data into PCR 9");
  const std::string from_file = said("Loaded initrd from command line option");
  const auto error = [](Status status) {
    return said("ERROR: Failed to load initrd: 0x" + hex(status));
  };
  const Buffer offered = noise(5000), file = noise(10, 2);
  struct Case {
    std::string failing;
    Status ordered, status;
    Buffer initrd;
    std::string console;
    int nth = 0;
  };
  // Only EFI_NOT_FOUND from LocateDevicePath leads on to the files; another status from it is
  // final. The same status from LoadFile, at the size query or at the second call, is reported as
  // EFI_LOAD_ERROR. A missing measuring protocol does not stop the load. The last two failures
  // come after the measurement, so its message is already on the console.
  const Case cases[] = {
      {"-", 0, EFI_SUCCESS, offered, measured},
      {"LocateProtocol", EFI_NOT_FOUND, EFI_SUCCESS, offered, from_device},
      {"LocateDevicePath", EFI_NOT_FOUND, EFI_SUCCESS, file, from_file},
      {"LocateDevicePath", EFI_UNSUPPORTED, EFI_UNSUPPORTED, {}, error(EFI_UNSUPPORTED)},
      {"LoadFile 0", EFI_NOT_FOUND, EFI_LOAD_ERROR, {}, error(EFI_LOAD_ERROR)},
      {"LoadFile", EFI_NOT_FOUND, EFI_LOAD_ERROR, {}, error(EFI_LOAD_ERROR), 2},
      {"AllocatePages", EFI_TIMEOUT, EFI_TIMEOUT, {}, error(EFI_TIMEOUT)},
      {"AllocatePool 2 8", EFI_TIMEOUT, EFI_TIMEOUT, {}, measured + error(EFI_TIMEOUT)},
      {"InstallTable", EFI_TIMEOUT, EFI_TIMEOUT, {}, measured + error(EFI_TIMEOUT)}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.failing);
    Firmware firmware;
    InitrdDevice device(offered);
    device.excess = 100;
    Volume volume({{"a", file}});
    Measurer tpm;
    firmware.set_options(u"initrd=a");
    firmware.fail(test.failing, test.ordered, test.nth);

    const initrd_table* table = nullptr;
    // The hard limit 0x42000000 is rounded down to whole pages, which makes 0x41ffffff the last
    // address that may be used.
    EXPECT_EQ(obtain_initrd(&firmware.image, {.hard = 0x42000000}, &table), test.status);
    EXPECT_EQ(firmware.console, test.console);
    // On failure both sides are null, so table is not set unless the installation has succeeded.
    EXPECT_EQ(table, firmware.table(QELTA_EFI_INITRD_MEDIA_GUID));
    // What remains after success is the pages with the data and the installed table.
    EXPECT_EQ(firmware.held().size(), test.initrd.empty() ? 0U : 2U);
    EXPECT_THAT(firmware.calls_to("AllocatePages"), testing::Each(EndsWith("below 41ffffff")));
    // Data from the device is measured and data from a file is not. Each also accepts an empty
    // list, as in the file case.
    EXPECT_THAT(tpm.measured, testing::Each(offered));
    EXPECT_EQ(table ? buffer_of(Bytes(pointer_to(table->base), table->size)) : Buffer(),
              test.initrd);
  }
}

TEST(Initrd, HavingNoneIsNoFailure) {
  Firmware firmware;
  EXPECT_EQ(obtain_initrd(&firmware.image, {}), EFI_SUCCESS);
  firmware.set_options(u"initrd=a");
  EXPECT_EQ(obtain_initrd(nullptr, {}), EFI_SUCCESS);
  EXPECT_EQ(obtain_initrd(&firmware.image, {}), EFI_SUCCESS);

  InitrdDevice device(noise(10));
  noinitrd_flag = true;
  EXPECT_EQ(obtain_initrd(&firmware.image, {}), EFI_SUCCESS);
  // This line comes from the third call, where "a" is named but there is no volume to open it on.
  // The error is printed and the result is still EFI_SUCCESS. With noinitrd_flag set, the device
  // is passed over without a message.
  EXPECT_EQ(firmware.console, said("ERROR: Failed to handle fs_proto"));
  EXPECT_THAT(firmware.held(), IsEmpty());
}

}  // namespace
