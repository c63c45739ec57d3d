// The random seed, and the state of Secure Boot.

#include "uefi/seed.h"

#include "tests/unit/stub_test.h"
#include "uefi/kernel_tables.h"
#include "uefi/secure_boot.h"

namespace {

// The two sources differ in size and in byte value, so a joined table shows which parts it has and
// in what order.
const Buffer generated(32, Generator::filler);
const Buffer stored(64, 0x77);
const std::string retained = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
const std::string no_seed =
    said("WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable");

// The layout of the installed block: a 32-bit size, then the bytes.
Buffer table_of(const Buffer& seed) { return packed<uint32_t>(seed.size()) + seed; }

TEST(Seed, JoinsWhatItCanGet) {
  struct Case {
    bool has_generator, has_variable;
    size_t earlier_size;
    std::string failing;
    Status status;
    Buffer table;
    std::string console;
  };
  const Buffer earlier = table_of(noise(32));
  // The parts join in the order generated, stored, earlier. An earlier seed of 512 bytes is still
  // taken, one of 513 is not. When GetRNG fails, the block has already been sized for 32 + 64
  // bytes, so 32 untouched ones trail the stored seed. When SetVariable fails, the stored seed
  // could not be deleted; it is not used, and its 64 bytes are zero. If nothing new can be
  // installed, the earlier table stays.
  const Case cases[] = {
      {false, false, 32, "-", EFI_NOT_FOUND, earlier},
      {true, false, 0, "-", EFI_SUCCESS, table_of(generated)},
      {true, true, 512, "-", EFI_SUCCESS, table_of(generated + stored + noise(512))},
      {false, true, 513, "-", EFI_SUCCESS, table_of(stored)},
      {true, true, 0, "GetRNG", EFI_SUCCESS, table_of(stored) + Buffer(32, 0xaf)},
      {true, true, 0, "SetVariable", EFI_SUCCESS, table_of(generated) + Buffer(64)},
      {false, true, 0, "SetVariable", EFI_DEVICE_ERROR, {}, no_seed},
      {true, false, 32, "GetRNG", EFI_DEVICE_ERROR, earlier, no_seed + retained},
      {true, true, 32, "InstallTable", EFI_DEVICE_ERROR, earlier, no_seed + retained},
      {true, true, 32, "AllocatePool", EFI_DEVICE_ERROR, earlier,
       said("WARNING: Failed to allocate memory for RNG seed.") + retained}};
  for (const Case& test : cases) {
    SCOPED_TRACE(&test - cases);
    Firmware firmware;
    std::optional<Generator> generator;
    if (test.has_generator) generator.emplace();
    if (test.has_variable) firmware.variables[u"RandomSeed"] = {QELTA_SEED_TABLE_GUID, stored};
    if (test.earlier_size != 0) leave_seed_table(noise(test.earlier_size));
    firmware.fail(test.failing);

    EXPECT_EQ(collect_boot_seed(), test.status);
    EXPECT_EQ(firmware.table_block(QELTA_SEED_TABLE_GUID), test.table);
    EXPECT_EQ(firmware.console, test.console);
    EXPECT_LE(firmware.calls_to("GetRNG").size(), 1U);
    // An earlier seed that is too long is left out, but its block stays allocated, so the row with
    // 513 bytes ends with two blocks.
    EXPECT_EQ(firmware.pool.size(), size_t{!test.table.empty()} + (test.earlier_size > 512));
    // The variable must be gone after use, so that no later boot gets the same seed. It may stay
    // only where deleting it failed or was not reached.
    EXPECT_TRUE(firmware.variables.empty() || test.failing == "SetVariable" ||
                test.failing == "AllocatePool");
    for (const Buffer& block : firmware.freed_blocks) {
      // Seeds are wiped before their block is freed. Only the size word in front may keep its
      // value.
      EXPECT_THAT(Bytes(block).subspan(4), testing::Each(0));
    }
  }
}

TEST(Seed, AsksForTheDefaultAlgorithmWithoutTheRawOne) {
  Firmware firmware;
  Buffer bytes(5);
  // No generator exists yet, so the protocol cannot be found.
  EXPECT_EQ(rng_read_bytes(5, bytes.data()), EFI_NOT_FOUND);

  Generator generator;
  // Fails just the request for the raw algorithm. collect_boot_seed then asks again for the
  // default one, while rng_read_bytes asks for the default at once, which makes three calls.
  firmware.fail("GetRNG e43176d7", EFI_UNSUPPORTED);
  EXPECT_EQ(collect_boot_seed(), EFI_SUCCESS);
  EXPECT_EQ(rng_read_bytes(5, bytes.data()), EFI_SUCCESS);
  EXPECT_EQ(bytes, Buffer(5, Generator::filler));
  EXPECT_THAT(firmware.calls_to("GetRNG"),
              ElementsAre("GetRNG e43176d7", "GetRNG default", "GetRNG default"));
}

TEST(Seed, BelievesNoSizeThatWouldOverrunItsBlock) {
  // Static, because the lambda below has to convert to a plain function pointer and so cannot
  // capture.
  static Uintn probed, read;
  for (const Uintn size : {0xfffffff0U, 8U}) {
    probed = size;
    read = 5000;
    Firmware firmware;
    Generator generator;
    // The call without a buffer reports `probed`. The one with a buffer claims 5000 bytes, more
    // than was ever offered.
    firmware.system.RuntimeServices->GetVariable = [](auto, auto, auto, Uintn* reported, void* to) {
      *reported = to ? read : probed;
      return EFI_BUFFER_TOO_SMALL;
    };
    collect_boot_seed();
    // For 8 bytes the block is 4 + 32 + 8 = 44, or 0x2c. For 0xfffffff0 the sum passes 32 bits and
    // must stick at 0xffffffff; wrapped round, it would ask for only 0x14 bytes.
    EXPECT_THAT(firmware.calls_to("AllocatePool"),
                ElementsAre(size == 8 ? "AllocatePool 9 2c" : "AllocatePool 9 ffffffff"));
  }
}

TEST(SecureBoot, IsDisabledOnlyOnGoodEvidence) {
  struct Case {
    Buffer secure_boot, setup_mode, owner_state;
    uint32_t attributes;
    SecureBootMode mode;
  };
  // Missing variables count as disabled, and so does setup mode. The owner's state counts only if
  // it is exactly 1 and its attributes lack the non-volatile bit: 6 is believed, 7 is not. A
  // SecureBoot value of two bytes does not fit the one byte expected, so the mode stays
  // undetermined.
  const Case cases[] = {
      {{}, {}, {}, 0, SECURE_BOOT_DISABLED},         {{0}, {0}, {}, 0, SECURE_BOOT_DISABLED},
      {{1}, {1}, {}, 0, SECURE_BOOT_DISABLED},       {{1}, {0}, {1}, 6, SECURE_BOOT_DISABLED},
      {{1}, {0}, {1}, 7, SECURE_BOOT_ENABLED},       {{1}, {0}, {0}, 6, SECURE_BOOT_ENABLED},
      {{2}, {}, {}, 0, SECURE_BOOT_ENABLED},         {{1}, {0}, {2}, 6, SECURE_BOOT_ENABLED},
      {{0, 0}, {1}, {}, 0, SECURE_BOOT_UNDETERMINED}};
  std::map<SecureBootMode, std::string> console = {
      {SECURE_BOOT_ENABLED, said("UEFI Secure Boot is enabled.")},
      {SECURE_BOOT_UNDETERMINED, said("ERROR: Could not determine UEFI Secure Boot status.")}};
  for (const Case& test : cases) {
    SCOPED_TRACE(&test - cases);
    Firmware firmware;
    firmware.variables = {
        {u"SecureBoot", {EFI_GLOBAL_VARIABLE, test.secure_boot}},
        {u"SetupMode", {EFI_GLOBAL_VARIABLE, test.setup_mode}},
        {u"MokSBStateRT", {MOK_VARIABLE_GUID, test.owner_state, test.attributes}}};
    // An empty value in the table above stands for a variable that does not exist.
    std::erase_if(firmware.variables, [](const auto& entry) { return entry.second.data.empty(); });
    EXPECT_EQ(query_secure_boot_mode(), test.mode);
    // For the disabled mode the map yields an empty string, so nothing may be printed.
    EXPECT_EQ(firmware.console, console[test.mode]);
  }
}

}  // namespace
