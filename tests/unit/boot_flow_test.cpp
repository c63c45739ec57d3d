// Whole boots, from the entry to the hand-over.

#include "include/device_tree.h"
#include "tests/support/trees.h"
#include "tests/unit/stub_test.h"
#include "uefi/kernel_tables.h"
#include "uefi/secure_boot.h"

namespace {

const std::string opening =
    said("Booting Qelta Kernel...") + said("Entering in SVC mode with MMU enabled");
const std::string exiting = said("Exiting boot services...");
const std::string gave_up = said("ERROR: Failed to update FDT and exit boot services");
// The failure to build the tree is passed up, so its own message is followed by that of the
// caller.
const std::string not_built = said("ERROR: Unable to construct new device tree.") + gave_up;

// A boot without a hand-over makes value() throw, so a test stops here instead of reading a tree
// that does not exist.
const void* tree_of(const Firmware::Outcome& outcome) {
  return pointer_to(outcome.hand_over.value().tree);
}

TEST(BootFlow, OnBareFirmwareMakesJustTheseCalls) {
  Firmware firmware;
  const Firmware::Outcome outcome = firmware.boot();
  // The list is complete and in order, so a call that is added, dropped or moved fails the test.
  // The numbers are hexadecimal. Of the 0x2200 pages taken at 0x40000000, 3 are given back in
  // front and 0x1fd from 0x42003000 on, which leaves 0x40003000 up to 0x42003000, or 32 MiB.
  EXPECT_THAT(silent_calls(),
              testing::ElementsAreArray({"HandleProtocol 5b1b31a1",
                                         "AllocatePool 2 1",  // The line; then its two readings.
                                         "AllocatePool 2 1",
                                         "FreePool 1",
                                         "AllocatePool 2 1",
                                         "FreePool 1",  //
                                         "GetMemoryMap probe",
                                         "AllocatePool 2 678",
                                         "GetMemoryMap read",
                                         "AllocatePages 2200 at 40000000",
                                         "FreePool 678",
                                         "FreePages 3 at 40000000",
                                         "FreePages 1fd at 42003000",  //
                                         "AllocatePool 2 10",
                                         "InstallTable ef79e4aa",  // CPU state
                                         "LocateHandle 9042a9de",  // graphics
                                         "LocateProtocol 607f766c",
                                         "LocateProtocol 96751a3d",    // event log
                                         "LocateDevicePath 4006c0c1",  // initrd
                                         "LocateProtocol 3152bca5",
                                         "GetVariable RandomSeed",  // seed
                                         "AllocatePool 2 10",
                                         "InstallTable 888eb0c6",  // memory reservation
                                         "GetMemoryMap probe",
                                         "AllocatePool 2 60",  // runtime map
                                         "GetVariable SecureBoot",
                                         "AllocatePages 200 below ffffffff",  //
                                         "GetMemoryMap probe",
                                         "AllocatePool 9 678",
                                         "InstallTable 800f683f",
                                         "GetMemoryMap read",
                                         "ExitBootServices",
                                         "SetVirtualAddressMap"}));
  EXPECT_EQ(firmware.console, opening + said("Generating empty DTB") + exiting);

  const void* tree = tree_of(outcome);
  // This is 0x8000 above the start of the allocation, and inside the part that was kept.
  EXPECT_EQ(outcome.hand_over->kernel_address, 0x40008000U);
  EXPECT_EQ(outcome.hand_over->tree_size, fdt_totalsize(tree));
  // The buffer for the tree has 0x200 pages, or 2 MiB, but the size in the finished header covers
  // little more than the content.
  EXPECT_LT(fdt_totalsize(tree), 400U);
  EXPECT_EQ(number_property(tree, "/", "#address-cells", 4), 2U);
  EXPECT_EQ(number_property(tree, "/", "#size-cells", 4), 2U);
  EXPECT_EQ(number_property(tree, "/chosen", "qelta,uefi-system-table", 8),
            address_of(&firmware.system));
  EXPECT_FALSE(find_property(tree, "/chosen", "bootargs"));
  // The table is installed even with nothing reserved: 0x10 bytes, all zero.
  EXPECT_EQ(firmware.table_block(QELTA_MEMRESERVE_TABLE_GUID), Buffer(16));
}

TEST(BootFlow, AWrongSignatureEndsItUnheard) {
  Firmware firmware;
  // Bit 40 lies in the upper half of the 64-bit signature, so comparing only the lower 32 bits
  // would miss it.
  firmware.system.Hdr.Signature ^= uint64_t{1} << 40;
  EXPECT_EQ(firmware.boot().status, EFI_INVALID_PARAMETER);
  EXPECT_THAT(firmware.calls, IsEmpty());
}

TEST(BootFlow, EachFailureHasItsMessageAndStatus) {
  // Each case names the call that fails, which of the matching calls it is, the status the boot
  // returns and the whole console. The injected error is not simply passed on: some steps turn it
  // into a status of their own, and the memory reservation table may fail while the boot still
  // succeeds. Counting matters: the first "AllocatePool 2 10" is for the CPU state, the second for
  // the memory reservation.
  const std::tuple<std::string, int, Status, std::string> cases[] = {
      {"HandleProtocol", 1, EFI_DEVICE_ERROR, said("ERROR: Failed to get loaded image protocol")},
      {"AllocatePool", 1, EFI_OUT_OF_RESOURCES,
       said("ERROR: getting command line via LOADED_IMAGE_PROTOCOL")},
      {"AllocatePool", 2, EFI_DEVICE_ERROR, said("ERROR: Failed to parse options")},
      {"AllocatePages", 1, EFI_NOT_FOUND,
       said("ERROR: Unable to allocate memory for uncompressed kernel.") +
           said("ERROR: Failed to relocate kernel")},
      {"AllocatePool 2 10", 1, EFI_DEVICE_ERROR, said("ERROR: allocate_pool() failed")},
      {"InstallTable", 1, EFI_DEVICE_ERROR, said("ERROR: install_configuration_table() failed")},
      {"AllocatePool 2 10", 2, EFI_SUCCESS, said("ERROR: Failed to allocate memreserve entry!")},
      {"InstallTable", 2, EFI_SUCCESS, said("ERROR: Failed to install memreserve config table!")},
      {"GetMemoryMap probe", 2, EFI_LOAD_ERROR,
       said("ERROR: Unable to retrieve UEFI memory map.") + gave_up},
      {"AllocatePool 2 60", 1, EFI_DEVICE_ERROR,
       said("ERROR: Unable to retrieve UEFI memory map.") + gave_up},
      {"AllocatePages", 2, EFI_LOAD_ERROR,
       said("ERROR: Unable to allocate memory for new device tree.") + gave_up}};
  for (const auto& [failing, nth, status, console] : cases) {
    Firmware firmware;
    // With "quiet" only the errors reach the console, so it can be compared as a whole.
    firmware.set_options(u"quiet");
    firmware.fail(failing, EFI_DEVICE_ERROR, nth);
    EXPECT_EQ(firmware.boot().status, status) << failing;
    EXPECT_EQ(firmware.console, console);
  }
}

TEST(BootFlow, RecordsTheProcessorAndWantsLpae) {
  // The value goes into the lowest four bits of ID_MMFR0, and the other bits stay the same in each
  // round.
  for (const uint32_t vmsa : {0, 4, 5, 7, 8, 15}) {
    Firmware firmware;
    firmware.cpsr = 0x1da;
    firmware.id_mmfr0 = 0x10201100 | vmsa;
    // The mode changes from HYP (0x1da) to System (0x1df) late in the exit. The third word of the
    // table can be 0x1df only if the state is read a second time after this point.
    firmware.before_call = [&](const std::string& call) {
      if (call == "SetVirtualAddressMap") firmware.cpsr = 0x1df;
    };
    const Status status = firmware.boot().status;

    EXPECT_THAT(firmware.console, HasSubstr(said("Entering in HYP mode with MMU disabled")));
    // Just 5 and 7 pass. As 8 and 15 are refused, a check for "at least 5" would fail here. Each
    // mode is stored with its own control register: HSCTLR for the entry in HYP mode, SCTLR for
    // the later state.
    if (vmsa == 5 || vmsa == 7) {
      EXPECT_EQ(firmware.table_block(QELTA_CPU_STATE_TABLE_GUID),
                packed(0x1da, firmware.hsctlr, 0x1df, firmware.sctlr));
    } else {
      EXPECT_EQ(status, EFI_UNSUPPORTED);
      EXPECT_THAT(firmware.console,
                  EndsWith(said("ERROR: This LPAE kernel is not supported by your CPU")));
      // A refused processor leaves nothing behind, neither memory nor tables.
      EXPECT_THAT(firmware.held(), IsEmpty());
    }
  }
}

TEST(BootFlow, KeepsTheInitrdWithin512MiBOfTheKernel) {
  // With memory from 0x80200000 the limit is 0x9fffffff, a little less than 512 MiB above it. From
  // 0xe0200000 on, 512 MiB more would be 0x100200000, which does not fit in 32 bits, and the limit
  // is the last 32-bit address.
  for (const auto& [start, limit] : {std::pair(0x80200000, "9fffffff"), {0xe0200000, "ffffffff"}}) {
    Firmware firmware;
    InitrdDevice device(noise(1));
    firmware.memory[0].PhysicalStart = start;
    firmware.boot();
    // One byte of initrd needs one page, which tells this call from the larger ones for the kernel
    // and the tree. There has to be exactly one.
    EXPECT_THAT(firmware.calls_to("AllocatePages 1 "), ElementsAre(EndsWith(limit)));
  }
}

TEST(BootFlow, TakesItsTreeFromAFileOnlyWithoutSecureBoot) {
  const std::string reservations = "/memreserve/ 1 2; /memreserve/ 3 4; /memreserve/ 5 6;";
  const Buffer own = compile_tree(R"(model = "own"; chosen { bootargs = "old"; };)", reservations);
  const Buffer file = compile_tree(R"(model = "file";)", reservations);
  const std::string ignored = said("ERROR: Ignoring DTB from command line.");
  const std::string from_table = said("Using DTB from configuration table");
  // Each case gives the options, the bytes of the SecureBoot variable, the model expected in the
  // tree and the end of the console. Only a single zero byte lets the file through: {0, 0} has the
  // wrong size and counts against it just as {1} does. An empty file falls back to the tree of the
  // configuration table, and an option after "--" still counts.
  const std::tuple<std::string, Buffer, std::string, std::string> cases[] = {
      {"", {0}, "own", from_table},
      {"dtb=empty", {0}, "own", from_table},
      {"a -- dtb=file", {0}, "file", said("Using DTB from command line")},
      {"dtb=file", {1}, "own", ignored + from_table},
      {"dtb=file", {0, 0}, "own", ignored + from_table},
      {"plain", {1}, "own", said("UEFI Secure Boot is enabled.") + from_table}};
  for (const auto& [options, secure_boot, model, console] : cases) {
    Firmware firmware;
    Volume volume({{"file", file}, {"empty", {}}});
    firmware.set_table(EFI_DTB_TABLE_GUID, firmware.arena.copy_of(own));
    firmware.variables[u"SecureBoot"] = {EFI_GLOBAL_VARIABLE, secure_boot};
    firmware.set_options(widen(options));

    const void* tree = tree_of(firmware.boot());
    EXPECT_EQ(text_property(tree, "/", "model"), model);
    // The options replace the old bootargs, or add them where the file's tree has no chosen node.
    // Without options the tree keeps its own.
    EXPECT_EQ(text_property(tree, "/chosen", "bootargs"), options.empty() ? "old" : options);
    // Both source trees have three reservations, and none may be left in the tree for the kernel.
    EXPECT_EQ(fdt_num_mem_rsv(tree), 0);
    EXPECT_THAT(firmware.console, EndsWith(console + exiting));
  }
}

TEST(BootFlow, ABadTreeIsFatalOnlyFromAFile) {
  const Buffer good = compile_tree("");
  Buffer misaligned = good;
  fdt_set_off_mem_rsvmap(misaligned.data(), fdt_off_mem_rsvmap(good.data()) + 1);
  // Two hex digits make a byte, so this property has 0x200000 - 100 bytes. In the 2 MiB buffer for
  // the new tree that leaves 100 bytes for the header, the structure and all that the boot wants
  // to add.
  const std::string padding = "a = [" + std::string(2 * (0x200000 - 100), '0') + "];";
  // The first three are stopped with a message of their own: no such file, a bad header, and a
  // file shorter than the size in its header. The last two get past those checks and fail only
  // while the new tree is built, so nothing stands between "Exiting" and that error.
  const std::pair<std::optional<Buffer>, std::string> cases[] = {
      {std::nullopt, said("ERROR: Failed to load device tree!") + gave_up},
      {noise(100), said("ERROR: Device Tree header not valid!") + not_built},
      {Buffer(good.begin(), good.end() - 1),
       said("ERROR: Truncated device tree! foo!") + not_built},
      {misaligned, exiting + not_built},
      {compile_tree(padding), exiting + not_built}};
  for (const auto& [file, console] : cases) {
    Firmware firmware;
    // Without a tree in the case, the volume has a good one under another name, so that "dtb=file"
    // finds nothing.
    Volume volume({{file ? "file" : "other", file.value_or(good)}});
    Display display({mode_info(1, 1, 0)});
    firmware.set_options(u"dtb=file");
    EXPECT_EQ(firmware.boot().status, EFI_LOAD_ERROR);
    EXPECT_THAT(firmware.console, EndsWith(console));
    // Only the tables for the CPU state and the memory reservation may remain. Whatever was taken
    // for the file, the new tree and the display has to be given back.
    EXPECT_THAT(firmware.held(), ElementsAre("table ef79e4aa", "table 888eb0c6"));
  }

  Firmware firmware;
  // The same noise in the configuration table is only reported, and the boot goes on with an empty
  // tree.
  firmware.set_table(EFI_DTB_TABLE_GUID, firmware.arena.copy_of(noise(100)));
  EXPECT_TRUE(firmware.boot().hand_over);
  EXPECT_THAT(firmware.console,
              EndsWith(said("ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...") +
                       said("Generating empty DTB") + exiting));
}

}  // namespace
