// The exit from boot services: PCI, the retry and the virtual map.

#include "tests/support/trees.h"
#include "tests/unit/stub_test.h"
#include "uefi/kernel_tables.h"
#include "uefi/pci.h"

namespace {

using testing::Contains;

// The type is ordinary loader data: it is the attribute alone that makes it a runtime region.
EFI_MEMORY_DESCRIPTOR runtime_region(uint64_t start, uint64_t pages) {
  return {EfiLoaderData, start, 0, pages, EFI_MEMORY_RUNTIME};
}

// As the kernel finds the map: through the tree.
std::vector<uint64_t> virtual_addresses(const Firmware::Outcome& outcome) {
  const auto number = [&](const char* name, size_t size) {
    return number_property(pointer_to(outcome.hand_over.value().tree), "/chosen", name, size);
  };
  EXPECT_EQ(number("qelta,uefi-mmap-desc-ver", 4), 1U);
  const Bytes map(pointer_to(number("qelta,uefi-mmap-start", 8)),
                  number("qelta,uefi-mmap-size", 4));
  std::vector<uint64_t> addresses;
  // Steps by the descriptor size given in the tree, as it may be larger than the structure. The
  // virtual address is at offset 16, after the type, its padding and the physical address.
  for (size_t at = 0; at < map.size(); at += number("qelta,uefi-mmap-desc-size", 4)) {
    addresses.push_back(number_at<uint64_t>(map, at + 16));
  }
  return addresses;
}

TEST(Exit, LaysTheRuntimeRegionsOutFrom512MiB) {
  // Addresses are given out upwards from 0x20000000 in the order of the map, and keep their offset
  // within 64 KiB: 0x3fe01000 goes to 0x20001000. The region with 2 MiB of both size and alignment
  // moves up to the next 2 MiB, 0x20200000. The one at 0x3f7ff000 follows in a new 64 KiB at
  // 0x20410000 + 0xf000. The last has the size but not the alignment, so 64 KiB are enough for it.
  // The region without the runtime attribute stays at 0.
  const std::vector<uint64_t> mapped = {0x20001000, 0x20200000, 0,
                                        0x20400000, 0x2041f000, 0x20420000};
  const std::vector<uint64_t> flat = {0x3fe01000, 0x3fc00000, 0,
                                      0x3f000000, 0x3f7ff000, 0x3e010000};
  constexpr uint64_t none = UINT64_MAX;
  // Bit 0x80 says that SetVirtualAddressMap is supported. Without it, or with "efi=novamap",
  // virtual addresses equal physical ones. If the call itself fails, the runtime regions are
  // marked with the highest number instead. "-" matches no call, so nothing fails.
  const std::tuple<std::u16string, uint32_t, std::string, std::vector<uint64_t>> cases[] = {
      {u"", 0x80, "-", mapped},
      {u"efi=novamap", 0x80, "-", flat},
      {u"", 0x3f7f, "-", flat},
      {u"", 0x80, "SetVirtualAddressMap", {none, none, 0, none, none, none}}};
  for (const auto& [options, supported, failing, expected] : cases) {
    Firmware firmware;
    firmware.memory = {runtime_region(0x3fe01000, 3),
                       runtime_region(0x3fc00000, 0x200),
                       firmware.memory[0],
                       runtime_region(0x3f000000, 16),
                       runtime_region(0x3f7ff000, 1),
                       runtime_region(0x3e010000, 0x200)};
    firmware.set_options(options);
    firmware.set_table(EFI_RT_PROPERTIES_TABLE_GUID, firmware.arena.copy_of(packed(0, supported)));
    firmware.fail(failing);

    EXPECT_EQ(virtual_addresses(firmware.boot()), expected);
    EXPECT_EQ(firmware.calls_to("SetVirtualAddressMap").empty(), expected == flat);
    // 0x120 bytes are the runtime map, with 48 for each of the six regions. A flat layout needs
    // none.
    EXPECT_EQ(firmware.calls_to("AllocatePool 2 120").empty(), expected == flat);
    if (expected != mapped) continue;
    ASSERT_EQ(firmware.virtual_map.size(), 5U);
    EXPECT_EQ(firmware.virtual_map[3].PhysicalStart, 0x3f7ff000U);
    EXPECT_EQ(firmware.virtual_map[3].VirtualStart, 0x2041f000U);
  }
}

TEST(Exit, TriesOnceMoreWithTheMapAsItIsThen) {
  Firmware firmware;
  firmware.stale_keys = 1;
  firmware.before_call = [&](const std::string& call) {
    // resize() adds the region at the first attempt and changes nothing at the second.
    if (call == "ExitBootServices") firmware.memory.resize(3, runtime_region(0x1000, 1));
  };
  // The region that came in between has its address too: the next 64 KiB, 0x20010000, plus its
  // offset of 0x1000.
  EXPECT_THAT(virtual_addresses(firmware.boot()), ElementsAre(0, 0x20007000, 0x20011000));
  EXPECT_EQ(firmware.virtual_map.size(), 2U);
  // The retry reads the map into the buffer it already has. Between the two attempts nothing is
  // allocated or installed.
  EXPECT_THAT(Texts(firmware.calls.end() - 6, firmware.calls.end()),
              ElementsAre("InstallTable 800f683f", "GetMemoryMap read", "ExitBootServices",
                          "GetMemoryMap read", "ExitBootServices", "SetVirtualAddressMap"));
}

TEST(Exit, KeepsTheMapInstalledOnceItHasBeenTried) {
  struct Case {
    int stale_keys;
    std::string failing, overflow_at;
    size_t attempts;
  };
  // A stale key allows one more attempt, so two of them end it, while another error ends it at
  // once. If the runtime regions outgrow their map before the second read, there is no second
  // attempt. If they do so before the first, ExitBootServices is not called at all.
  const Case cases[] = {{2, "-", "-", 2},
                        {0, "ExitBootServices", "-", 1},
                        {1, "-", "ExitBootServices", 1},
                        {0, "-", "InstallTable 800f683f", 0}};
  for (const Case& test : cases) {
    Firmware firmware;
    firmware.stale_keys = test.stale_keys;
    firmware.fail(test.failing);
    firmware.before_call = [&](const std::string& call) {
      // Three runtime regions, where the runtime map has room for two.
      if (call == test.overflow_at) firmware.memory.resize(4, runtime_region(0x1000, 1));
    };
    EXPECT_EQ(firmware.boot().status, EFI_LOAD_ERROR);
    EXPECT_EQ(firmware.calls_to("ExitBootServices").size(), test.attempts);
    // Without an attempt the table is taken out again. After the first one it stays, since the
    // firmware may already be partly shut down.
    EXPECT_THAT(firmware.held(), Contains("table 800f683f").Times(test.attempts != 0 ? 1 : 0));
    EXPECT_THAT(firmware.console,
                EndsWith(said("ERROR: Exit boot services failed.") +
                         said("ERROR: Failed to update FDT and exit boot services")));
  }
}

TEST(Pci, DisconnectsBehindTheBridgesAndThenStopsThem) {
  Firmware firmware;
  // With no devices at all this passes without a message, as the console check at the end shows.
  stop_bridge_bus_mastering();
  // The second argument decides on disconnecting: devices with 1 are disconnected, except for the
  // VGA class 0x0300 and the one that cannot be read. Bus mastering is bit 2 of the command
  // register at offset 4. Only bridges, class 0x0604, that have it set are written, so 0x0107
  // becomes 0x103 and idle is left alone.
  PciDevice stuck("stuck", 0, 0x0604, 0x0004), root("root", 0, 0x0604, 0x0107),
      idle("idle", 1, 0x0604, 0x0103), vga("vga", 1, 0x0300, 7), display("display", 1, 0x0380, 7),
      mute("mute", 1, 0x0604, 7), disk("disk", 0, 0x0100, 7);
  firmware.fail("PciWrite stuck");
  firmware.fail("PciRead mute");
  stop_bridge_bus_mastering();

  Texts acts = firmware.calls;
  std::erase_if(acts,
                [](auto& call) { return !call.starts_with("Disc") && !call.starts_with("PciW"); });
  // All disconnecting comes before the first write, and the failed write to one bridge does not
  // keep the next from being stopped.
  EXPECT_THAT(acts, ElementsAre("DisconnectController idle", "DisconnectController display",
                                "PciWrite stuck 4 0", "PciWrite root 4 103"));
  EXPECT_EQ(firmware.console, said("ERROR: Failed to disable PCI busmastering"));
}

TEST(Pci, SaysWhyItHasNoHandles) {
  const std::string not_located = "Failed to locate PCI I/O handles'";
  // LocateHandle is called twice, for the size and then for the handles, with the allocation
  // between them. If the second call fails, the buffer still has to be given back.
  const std::tuple<std::string, int, std::string> cases[] = {
      {"LocateHandle", 1, not_located},
      {"LocateHandle", 2, not_located},
      {"AllocatePool", 1, "Failed to allocate memory for 'pci_handle'"}};
  for (const auto& [failing, nth, error] : cases) {
    Firmware firmware;
    PciDevice bridge("bridge", 0, 0x0604, 7);
    firmware.fail(failing, EFI_DEVICE_ERROR, nth);
    stop_bridge_bus_mastering();
    EXPECT_EQ(firmware.console, said("ERROR: " + error));
    EXPECT_THAT(firmware.held(), IsEmpty());
  }
}

}  // namespace
