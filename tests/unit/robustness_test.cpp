// A fully equipped boot under stress: each firmware call fails in turn, and what comes from outside
// is damaged. Whatever happens, it ends in a sound hand-over or in a clean return.

#include "include/device_tree.h"
#include "tests/support/mutation.h"
#include "tests/support/trees.h"
#include "tests/unit/stub_test.h"
#include "uefi/kernel_tables.h"

namespace {

// Each seed is one byte value repeated, so check_tables can tell by the value alone where a byte
// came from, and can look for runs of it in freed memory.
const Buffer stored_seed(16, 0x77), earlier_seed(16, 0x33);
// Two halves make 7000 bytes, which is no whole number of pages, and the seam between them falls
// inside the first page.
const Buffer half_initrd = noise(3500);

// Compiled once and then reused, since the tests build thousands of machines.
const Buffer& board_tree() {
  static const Buffer tree =
      compile_tree(R"(model = "board"; chosen { bootargs = "old"; }; bus { m { reg = <1 2>; }; };)",
                   "/memreserve/ 1 2;");
  return tree;
}

// The two kinds take different roads wherever there are two.
enum Kind { tpm_and_initrd_device, confidential_with_files };

// One machine with its devices. `firmware` is declared first, so it exists before the devices are
// constructed and outlives them. The kinds differ in the measuring protocol, in where the initrd
// and the tree come from, and in the state of Secure Boot.
struct Equipped {
  explicit Equipped(Kind kind)
      : measurer(kind == tpm_and_initrd_device ? EFI_TCG2_PROTOCOL_GUID
                                               : EFI_CC_MEASUREMENT_PROTOCOL_GUID) {
    // The device offers the initrd in one piece. The other kind names two files in its options
    // instead, one on each volume, and they must join to the same 7000 bytes.
    if (kind == tpm_and_initrd_device) initrd_device.emplace(half_initrd + half_initrd);
    // Only the first kind names a tree file, and `disk:` leads to the volume `other`. The second
    // kind has no `dtb=`, which leaves it the tree in the configuration table.
    firmware.set_options(kind == tpm_and_initrd_device
                             ? u"efi=debug,disable_early_pci_dma video=efifb:auto dtb=disk:tree"
                             : u"video=efifb:list initrd=half initrd=disk:half");
    firmware.stale_keys = 1;
    firmware.key_is_pressed = true;
    firmware.set_table(EFI_DTB_TABLE_GUID, firmware.arena.copy_of(board_tree()));
    firmware.variables[u"RandomSeed"] = {QELTA_SEED_TABLE_GUID, stored_seed};
    // The value is a single byte, 0 for the first kind and 1 for the second.
    firmware.variables[u"SecureBoot"] = {"8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid,
                                         {kind == confidential_with_files}};
    // With a seed table in place before the boot, check_tables can demand one after every end,
    // even after an early failure.
    leave_seed_table(earlier_seed);
    measurer.set_log(2, {spec_id_event(), agile_event("abc")});
    measurer.set_log(1, {spec_id_event()});
  }

  Firmware firmware;
  Display display{{mode_info(640, 480, 0), mode_info(800, 600, 1)}};
  Volume own{{{"half", half_initrd}, {"tree", board_tree()}}}, other{own.files};
  PathParser parser{other};
  std::optional<InitrdDevice> initrd_device;
  Generator generator;
  Measurer measurer;
  PciDevice bridge{"bridge", 0, 0x0604, 7}, disk{"disk", 1, 0x0100, 7};
};

// Checks each table that is installed, and returns what they account for in the ledger.
Texts check_tables(const Firmware& firmware) {
  Texts accounted;
  // Gives an empty buffer for a table that is not installed. For one that is, it checks the memory
  // type and notes an entry spelled as in `firmware.held()`, because boots_soundly looks for equal
  // strings.
  const auto table = [&](const Guid& guid, MemoryType type) {
    const Buffer block = firmware.table_block(guid);
    if (block.empty()) return block;
    EXPECT_EQ(firmware.pool.at(firmware.table(guid)).type, type);
    accounted.push_back("table " + hex(guid.Data1));
    return block;
  };

  table(QELTA_CPU_STATE_TABLE_GUID, EfiLoaderData);
  table(QELTA_BOOT_MEMMAP_TABLE_GUID, EfiACPIReclaimMemory);
  // `Each` also holds for an empty buffer, so a missing table passes.
  EXPECT_THAT(table(QELTA_MEMRESERVE_TABLE_GUID, EfiLoaderData), testing::Each(0));
  if (const Buffer screen = table(QELTA_SCREEN_INFO_TABLE_GUID, EfiACPIReclaimMemory);
      !screen.empty()) {
    EXPECT_EQ(screen.at(15), 0x70);
    EXPECT_TRUE(firmware.has_exited) << "a failed boot takes the screen table back";
  }
  // The first word counts the bytes that follow a header of 12 bytes.
  if (const Buffer log = table(QELTA_EVENT_LOG_TABLE_GUID, EfiACPIReclaimMemory); !log.empty()) {
    EXPECT_EQ(number_at(log, 0) + 12, log.size());
  }
  if (const Buffer initrd = table(QELTA_EFI_INITRD_MEDIA_GUID, EfiLoaderData); !initrd.empty()) {
    const Bytes bytes(pointer_to(number_at(initrd, 0)), number_at(initrd, 4));
    EXPECT_TRUE(firmware.holds_pages(address_of(bytes.data()), bytes.size()));
    // The ledger counts whole pages: 7000 bytes round up to 8192, which gives "pages 2".
    accounted.push_back("pages " + hex(align_up(bytes.size(), 4096) / 4096));
  }

  // Something of the seed survives, and none of it in memory that was given back.
  const Buffer seed = table(QELTA_SEED_TABLE_GUID, EfiACPIReclaimMemory);
  // A word with the size comes before the seed. Unlike the tables above, this one is not allowed
  // to be missing.
  EXPECT_THAT(Bytes(seed).subspan(4, number_at(seed, 0)),
              testing::Each(testing::AnyOf(Generator::filler, stored_seed[0], earlier_seed[0])));
  // The earlier seed has to come last. With 32 generated, 16 stored and 16 earlier bytes the size
  // is 64, and the last 16 begin at offset 4 + 64 - 16 = 52.
  EXPECT_EQ(buffer_of(Bytes(seed).subspan(4 + number_at(seed, 0) - 16, 16)), earlier_seed);
  // Single bytes may match by chance, so only a run of eight equal ones counts as a leftover of
  // the seed.
  for (const Buffer& block : firmware.freed_blocks) {
    for (const uint8_t byte : {Generator::filler, stored_seed[0], earlier_seed[0]}) {
      EXPECT_TRUE(std::ranges::search_n(block, 8, byte).empty()) << "seed in freed memory";
    }
  }
  return accounted;
}

void check_hand_over(const Firmware& firmware, const Firmware::HandOver& hand_over) {
  const void* tree = pointer_to(hand_over.tree);
  // The region held for the kernel begins 0x5000 below its address and spans 32 MiB.
  EXPECT_TRUE(firmware.holds_pages(hand_over.kernel_address - 0x5000, 0x2000000));
  // The tree keeps its whole 2 MiB, however small its final size is.
  EXPECT_TRUE(firmware.holds_pages(hand_over.tree, 0x200000));
  EXPECT_EQ(fdt_check_header(tree), 0);
  EXPECT_EQ(fdt_totalsize(tree), hand_over.tree_size);
  // The tree must point into the installed table itself, where the map starts after 24 bytes of
  // header.
  EXPECT_EQ(number_property(tree, "/chosen", "qelta,uefi-mmap-start", 8),
            address_of(firmware.table(QELTA_BOOT_MEMMAP_TABLE_GUID)) + 24);
  EXPECT_EQ(number_at(firmware.table_block(QELTA_CPU_STATE_TABLE_GUID), 8), firmware.cpsr);
}

// Boots, checks the end, and tells whether it was the hand-over.
bool boots_soundly(Firmware& firmware) {
  const Firmware::Outcome outcome = firmware.boot();
  // Starts as all that is still held. Entries are struck out as they are explained, and one that
  // is left over is a leak.
  Texts unaccounted = firmware.held();
  // Each table strikes out a single entry, so a second allocation of the same size still shows up.
  for (const std::string& entry : check_tables(firmware)) {
    unaccounted.erase(std::ranges::find(unaccounted, entry));
  }

  if (!outcome.hand_over) {
    EXPECT_TRUE(failed(outcome.status));
    // After a failed boot the installed tables and the initrd's pages are all that may remain.
    EXPECT_THAT(unaccounted, IsEmpty());
    return false;
  }
  check_hand_over(firmware, *outcome.hand_over);

  // The kernel's region, the tree and its file, the command line and the runtime map.
  const auto count = [&](const char* kind) {
    // Erases what it counts, so the last check sees only entries of other kinds.
    return std::erase_if(unaccounted, [&](auto& entry) { return entry.starts_with(kind); });
  };
  // The initrd is obtained before boot_with_device_tree runs, so its reads come before the query
  // of Secure Boot, and a read after the query is taken for the tree file. If the query was never
  // made, the range is empty and the answer is false.
  const bool read_tree_file =
      std::any_of(std::ranges::find(firmware.calls, "GetVariable SecureBoot"), firmware.calls.end(),
                  [](const std::string& call) { return call.starts_with("Read "); });
  EXPECT_EQ(count("pages"), read_tree_file ? 3U : 2U);
  // One block is the command line. The runtime map adds another only if SetVirtualAddressMap was
  // called, which `novamap` prevents.
  EXPECT_EQ(count("pool"), 1 + firmware.calls_to("SetVirtualAddressMap").size());
  EXPECT_THAT(unaccounted, IsEmpty());
  return true;
}

TEST(Robustness, EveryFirmwareCallFailsOnce) {
  for (const Kind kind : {tpm_and_initrd_device, confidential_with_files}) {
    // The undisturbed boot supplies the list of calls to break. It runs in a scope of its own, so
    // its machine is gone before the next one is built.
    const Texts calls = [&] {
      Equipped machine(kind);
      EXPECT_TRUE(boots_soundly(machine.firmware));
      EXPECT_THAT(machine.firmware.console, Not(testing::ContainsRegex("ERROR|WARNING")));
      // The seven tables that check_tables knows, and the firmware's own device tree.
      EXPECT_EQ(machine.firmware.system.NumberOfTableEntries, 8U);
      return machine.firmware.calls;
    }();

    std::map<bool, int> ends;
    for (const Status status : {EFI_DEVICE_ERROR, EFI_OUT_OF_RESOURCES, EFI_NOT_FOUND,
                                EFI_UNSUPPORTED, EFI_INVALID_PARAMETER}) {
      // Counts from 1. Up to the failure the boot repeats the undisturbed one, so `calls[nth - 1]`
      // names the call that fails.
      for (size_t nth = 1; nth <= calls.size(); ++nth) {
        SCOPED_TRACE(calls[nth - 1] + ", call " + std::to_string(nth) + ", fails with " +
                     hex(status));
        Equipped machine(kind);
        machine.firmware.fail("", status, nth);
        ++ends[boots_soundly(machine.firmware)];
        // A failure may cost the initrd as a whole, but a table that is installed must describe
        // all of it, never just one half.
        if (const auto* initrd =
                static_cast<initrd_table*>(machine.firmware.table(QELTA_EFI_INITRD_MEDIA_GUID))) {
          EXPECT_TRUE(buffer_of(Bytes(pointer_to(initrd->base), initrd->size)) ==
                      half_initrd + half_initrd);
        }
      }
    }
    printf("%zu calls: %d hand-overs, %d returns\n", calls.size(), ends[true], ends[false]);
    // If one of the ends no longer occurred, the loop would have stopped testing half of what it
    // is for.
    EXPECT_TRUE(ends[true] > 0 && ends[false] > 0);
  }
}

// Builds option lines from whole options, torn ones, lone surrogates, a NUL and overlong runs.
// Either end will do, as boots_soundly makes the checks.
TEST(Robustness, DamagedLoadOptions) {
  const std::u16string fragments[] = {u"initrd=",
                                      u"initrd=half ",
                                      u"dtb=",
                                      u"dtb=tree ",
                                      u"disk:",
                                      u"half",
                                      u"efi=",
                                      u"novamap",
                                      u"debug",
                                      u"video=efifb:",
                                      u"800x600",
                                      u"mode=",
                                      u"list",
                                      u"-",
                                      u",",
                                      u"--",
                                      u"\"",
                                      u" ",
                                      u"=",
                                      u"/",
                                      u"\n",
                                      u"%s%n",
                                      u"😀",
                                      u"\xd800",
                                      u"\xdc00",
                                      std::u16string(1, u'\0'),
                                      std::u16string(250, u'€'),
                                      std::u16string(500, u'9')};
  // The fixed start value makes a failing round repeatable by its number.
  std::mt19937 random(1);
  for (int round = 0; round < 3000 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    std::u16string options;
    for (int count = random() % 12; count > 0; --count) {
      options += fragments[random() % std::size(fragments)];
    }
    // In a quarter of the rounds one unit is overwritten with the low 16 bits of a random number.
    if (random() % 4 == 0 && !options.empty()) options[random() % options.size()] = random();

    Equipped machine(round % 2 ? tpm_and_initrd_device : confidential_with_files);
    machine.firmware.set_options(options);
    // Leaves an odd number of bytes, so the last unit is torn: 10 bytes become 9, of which 4 units
    // can be used.
    if (random() % 4 == 0 && !options.empty()) --machine.firmware.image.LoadOptionsSize;
    boots_soundly(machine.firmware);
  }
}

TEST(Robustness, DamagedTreeFile) {
  std::mt19937 random(1);
  std::map<bool, int> ends;
  for (int round = 0; round < 6000 && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    // This kind reads its tree through `dtb=disk:tree`, so the damage has to go to `other`, not to
    // `own`.
    Equipped machine(tpm_and_initrd_device);
    machine.other.files["tree"] = damage_tree(board_tree(), random);
    ++ends[boots_soundly(machine.firmware)];
  }
  // Shows that the damage is neither so mild that all trees pass nor so harsh that none does.
  EXPECT_TRUE(ends[true] > 100 && ends[false] > 100);
}

}  // namespace
