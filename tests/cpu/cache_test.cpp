// The three cache services on every processor of the table. In a sequence, c2 and c3 are TTBR0 and
// DACR where there is an MMU.

#include <gmock/gmock.h>

#include "tests/support/cpu.h"

namespace {

using testing::ElementsAreArray;

constexpr Address ram = 0x80000000;
constexpr Address kernel = ram + 0x8000;

const Image& image() {
  static const Image packed_once(code_like(64));
  return packed_once;
}

struct Processor : Cpu {
  explicit Processor(uint32_t midr = 0x412fc0f1) : Cpu(image(), ram + 0x10000, ram, 0x80000) {
    cp15["MIDR"] = midr;
  }

  // Runs a service and checks its register contract. Returns what follows the read of MIDR.
  std::vector<std::string> serve(const std::string& service, Address r4, Address r0 = 0x1111,
                                 Address r1 = 0x2222) {
    static const std::map<std::string, std::vector<int>> preserved = {
        {"caches_enable", {4, 5, 7, 8, sp}},
        {"caches_disable", {4, 5, 6, 7, 8, 10, 11, sp, lr}},
        {"caches_clean_range", {4, 5, 6, 7, 8, sp, lr}}};
    std::vector<uint32_t> before = {r0, r1, 0x3333, 0x4444, r4};
    for (int reg = 5; reg <= sp; ++reg) before.push_back(0x01010100 * reg);
    for (int reg = 0; reg <= sp; ++reg) set(reg, before[reg]);
    before.push_back(at("image_start"));

    operations.clear();
    call(service);
    for (int reg : preserved.at(service))
      EXPECT_EQ(get(reg), before[reg]) << service << " r" << reg;
    EXPECT_EQ(operations.at(0), "MIDR?");
    return {operations.begin() + 1, operations.end()};
  }
};

// What each routine does, from an SCTLR of 10000002 for enabling and of all ones for disabling.
const std::string v4_on =
    "DSB TLBIALL SCTLR? c2=80004000 c3=ffffffff SCTLR=1000503f SCTLR? TLBIALL";
const std::string v6_on =
    "SCTLR? SCTLR=10400000 DSB TLBIALL SCTLR? c2=80004000 c3=ffffffff SCTLR=1040503d SCTLR? "
    "TLBIALL";
const std::string v7_on =
    "SCTLR? SCTLR=10000022 isb ID_MMFR0? DSB TLBIALL SCTLR? TTBCR? c2=80004000 c3=fffffffd "
    "TTBCR=7fffffe8 ISB SCTLR=40503d SCTLR? ISB";
const std::string fa526_on =
    "inv-I+D DSB TLBIALL SCTLR? c2=80004000 c3=ffffffff SCTLR=1000100f SCTLR? TLBIALL";
const std::string mpu4_on =
    "region7=3f region7i=3f c2=80 c2i=80 c3=80 c5i=c000 c5=c000 DSB inv-I inv-D SCTLR? "
    "SCTLR=1000102f inv-I inv-D";
const std::string mpu3_on =
    "region7=3f c2=80 c3=80 c5=c000 inv-unified SCTLR? SCTLR=1000000f inv-unified";

const std::string v4_off = "SCTLR? SCTLR=fffffff2 inv-I+D TLBIALL";
const std::string v7_off = "SCTLR? SCTLR=fffffffa TLBIALL BPIALL DSB ISB";
const std::string mpu4_off = "SCTLR? SCTLR=fffffff2 DSB inv-D inv-I";
const std::string mpu3_off = "SCTLR? SCTLR=fffffff2 inv-unified";

const std::string v4_flush = "CTR? inv-I inv-D DSB";
const std::string v5tej_flush = "test-flush? test-flush? test-flush? inv-I DSB";
const std::string v6_flush = "flush-D inv-I flush-unified DSB";
const std::string v7_end = " DSB inv-I DSB ISB";
const std::string v7_flush = "SCTLR? ID_MMFR1? CTR? flush-line=1100 flush-line=1140" + v7_end;
const std::string mpu4_flush = [] {
  std::string text;
  for (int segment = 7; segment >= 0; --segment) {
    for (uint32_t index = 64; index-- > 0;) {
      const uint32_t entry = index << 26 | segment << 5;
      text += entry != 0 ? "flush-index=" + hex(entry) + " " : "flush-index ";
    }
  }
  return text + "inv-I DSB";
}();

struct Row {
  uint32_t midr;
  std::string on, off, flush, flush_when_off;
};

// A processor for each row. Where it can, its ID would get other routines from a later row.
const Row rows[] = {
    {0x41020600},
    {0x41027100},
    {0x41807202, v4_on, v4_off},
    {0x41807400, mpu3_on, mpu3_off, "inv-unified"},
    {0x41029400, mpu4_on, mpu4_off, mpu4_flush},
    {0x41059461, mpu4_on, mpu4_off, mpu4_flush},
    {0x41069265, v4_on, v4_off, v5tej_flush},
    {0x55027000},
    {0x4401a11b, v4_on, v4_off, v4_flush},
    {0x6901b119, v4_on, v4_off, v4_flush},
    {0x56056931, v4_on, v4_off, v4_flush},
    {0x56158400, v4_on, v4_off, v5tej_flush},
    {0x56256931, v4_on, v4_off, v5tej_flush},
    {0x66015261, fa526_on, v4_off, "flush-D inv-I DSB"},
    {0x41129200, v4_on, v4_off, v4_flush},
    {0x69054117, v4_on, v4_off, v4_flush},
    {0x4106a262, v4_on, v4_off, v5tej_flush},
    {0x4107b362, v6_on, v4_off, v6_flush, "inv-I DSB"},
    {0x412fc0f1, v7_on, v7_off, v7_flush, "SCTLR?" + v7_end},
    // Near misses, which the last row takes.
    {0x66015260},
    {0x4107a362},
    {0x4104a201},
};

TEST(Caches, EachRowRunsItsSequencesAndKeepsItsRegisters) {
  for (const Row& row : rows) {
    SCOPED_TRACE(hex(row.midr));
    Processor cpu(row.midr);
    cpu.cp15["SCTLR"] = 0x10000002;
    cpu.cp15["TTBCR"] = 0xffffffff;
    cpu.cp15["test-flush"] = 3;
    EXPECT_THAT(cpu.serve("caches_enable", kernel), ElementsAreArray(words(row.on)));

    const bool has_map = row.on.find("c2=80004000") != std::string::npos;
    const uint32_t own_section = row.on == v7_on ? 0x80000c0e : 0x80000c1e;
    EXPECT_EQ(number_at(cpu.read(ram + 0x6000, 4), 0), has_map ? own_section : 0xa5a5a5a5);

    EXPECT_THAT(cpu.serve("caches_clean_range", kernel, 0x1111, 0x1180),
                ElementsAreArray(words(row.flush)));
    EXPECT_THAT(cpu.serve("caches_clean_range", kernel | 1),
                ElementsAreArray(words(row.flush_when_off)));

    cpu.cp15["SCTLR"] = 0xffffffff;
    EXPECT_THAT(cpu.serve("caches_disable", kernel), ElementsAreArray(words(row.off)));
  }
}

TEST(Caches, ArmV7WithoutAnMmuGetsOnlyItsCachesOn) {
  Processor cpu;
  cpu.cp15["ID_MMFR0"] = 0x00210030;
  cpu.cp15["SCTLR"] = 0x20;
  cpu.on_store = [](Address address, int) { ADD_FAILURE() << "wrote " << hex(address); };
  EXPECT_EQ(cpu.serve("caches_enable", kernel),
            words("SCTLR? ID_MMFR0? DSB SCTLR? ISB SCTLR=40503c SCTLR? ISB"));
}

TEST(Caches, ArmV7CleansEachLineOfTheRangeOnce) {
  const std::tuple<uint32_t, Address, Address, std::string> cases[] = {
      {4, 0x7fffffc1, 0x80000041, "flush-line=7fffffc0 flush-line=80000000 flush-line=80000040"},
      {3, 0x1020, 0x1060, "flush-line=1020 flush-line=1040"},
      {4, 0xffffff80, 0, "flush-line=ffffff80 flush-line=ffffffc0"}};
  Processor cpu;
  for (const auto& [line_words_log2, start, end, lines] : cases) {
    cpu.cp15["CTR"] = 0x8440c002 | line_words_log2 << 16;
    EXPECT_EQ(cpu.serve("caches_clean_range", kernel, start, end),
              words("SCTLR? ID_MMFR1? CTR? " + lines + v7_end));
  }

  cpu.cp15["ID_MMFR1"] = 0x00030000;
  cpu.cp15["SCTLR"] = 0;
  EXPECT_EQ(cpu.serve("caches_clean_range", kernel),
            words("SCTLR? SCTLR=20 isb ID_MMFR1? flush-D" + v7_end));
}

TEST(Caches, ArmV4ReadsTwiceItsCache) {
  constexpr uint32_t midr = 0x4401a11b;
  const std::tuple<uint32_t, uint32_t, uint32_t> cases[] = {
      {midr, 65536, 32}, {5 << 18 | 2 << 12, 32768, 32}, {4 << 18 | 1 << 14 | 1 << 12, 24576, 16}};
  for (const auto& [ctr, size, stride] : cases) {
    Processor cpu(midr);
    cpu.cp15["CTR"] = ctr;
    std::vector<Address> loads;
    cpu.on_load = [&](Address address, int) {
      if (address >= cpu.at("caches_disable")) loads.push_back(address);
    };
    cpu.serve("caches_clean_range", kernel);

    ASSERT_EQ(loads.size(), size / stride);
    EXPECT_EQ(loads.front() % 64, 0U);
    EXPECT_NEAR(loads.front(), cpu.at("mmu_v4_flush"), 128);
    EXPECT_EQ(loads.back() - loads.front(), size - stride);
  }
}

TEST(SectionMap, IsFlatAndCachesTheWindowAndTheCode) {
  struct Case {
    Address kernel, code;
    std::vector<std::pair<uint32_t, uint32_t>> cached;  // First and last section.
  };
  const Case cases[] = {{0x80008000, 0x80100000, {{0x800, 0x8ff}}},
                        {0x80048000, 0x10000000, {{0x801, 0x900}, {0x100, 0x101}}},
                        {0xeff08000, 0xf0000000, {{0xeff, 0xffe}}},
                        {0xf0008000, 0xfff00000, {{0xfff, 0xfff}}}};
  for (const auto& [kernel_address, code, cached] : cases) {
    SCOPED_TRACE(hex(kernel_address));
    const Address table = kernel_address - 0x4000;
    Cpu cpu(image(), code, code, 0x20000);
    cpu.add_ram(table, 0x4000);  // Any store beside the table faults.
    cpu.set(4, kernel_address);
    cpu.call("caches_enable");

    std::vector<uint32_t> expected;
    for (uint32_t section = 0; section < 4096; ++section) expected.push_back(section << 20 | 0xc12);
    for (const auto& [first, last] : cached) {
      for (uint32_t section = first; section <= last; ++section) expected[section] ^= 0x12 ^ 0x0e;
    }
    const Buffer map = cpu.read(table, 0x4000);
    for (uint32_t section = 0; section < 4096; ++section) {
      ASSERT_EQ(number_at(map, 4 * section), expected[section]) << hex(section);
    }
  }
}

TEST(HypStub, LeavesNothingTrappedOrVirtualised) {
  Processor cpu;
  cpu.call("hyp_stub_setup");
  EXPECT_THAT(cpu.operations, testing::IsEmpty()) << "outside HYP mode";

  const std::string always = "HVBAR=" + hex(cpu.at("hyp_stub_vector_table")) +
                             " HCR HCPTR HSTR HSCTLR HDCR? HDCR=6 SCTLR? SCTLR=ffe7fe7f MIDR? "
                             "VPIDR=412fc0f1 MPIDR? VMPIDR=80000001 ID_PFR1?";
  const std::string with_gic = always + " ICC_HSRE? ICC_HSRE=f isb ICC_HSRE?";
  const std::tuple<uint32_t, bool, std::string> cases[] = {{0x0fffffff, true, always},
                                                           {1 << 28, true, with_gic + " ICH_HCR"},
                                                           {1 << 28, false, with_gic}};
  for (const auto& [pfr1, sre_sticks, expected] : cases) {
    cpu.pretend_hyp = true;
    cpu.operations.clear();
    cpu.cp15 = {{"HDCR", 0xfe6},       {"SCTLR", 0xffffffdf}, {"MIDR", 0x412fc0f1},
                {"MPIDR", 0x80000001}, {"ID_PFR1", pfr1},     {"ICC_HSRE", 6}};
    cpu.on_cp15_write = [&, sticks = sre_sticks](const std::string& name, uint32_t) {
      if (name == "ICC_HSRE" && !sticks) cpu.cp15[name] &= ~1U;
    };
    for (int reg = 0; reg <= Cpu::sp; ++reg) cpu.set(reg, 0x100 + reg);
    cpu.call("hyp_stub_setup");

    EXPECT_EQ(cpu.operations, words(expected));
    for (int reg : {0, 1, 2, 3, 5, 6, 8, 9, 10, 11, 12, 13}) EXPECT_EQ(cpu.get(reg), 0x100U + reg);
  }
}

}  // namespace
