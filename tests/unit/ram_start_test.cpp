/*
 * Checks that validate_ram_start returns a usable start of memory from a device tree, or else the
 * guess it was given. The helpers write pieces of tree source, compile_tree turns them into a
 * blob, and the result is compared with an address. Later tests pass things that are no tree at
 * all and then trees with random damage, where the aim is that the walk ends and stays within the
 * data. The guess is a multiple of 2 MiB, as every result has to be.
 */
#include "boot/ram_start.h"

#include <gmock/gmock.h>

#include "include/device_tree.h"
#include "tests/support/arena.h"
#include "tests/support/mutation.h"
#include "tests/support/trees.h"

namespace {

constexpr Address guess = 0x88000000;
// Addresses and sizes are then 64 bits wide, upper half first. Cases without such properties use
// one cell for each.
const std::string two_cells = "#address-cells = <2>; #size-cells = <2>;";

std::string memory(const std::string& reg, const std::string& more = "") {
  // Nodes side by side need different names, so a running number is added.
  static int count = 0;
  return "m" + std::to_string(++count) + R"({ device_type = "memory"; reg = <)" + reg + ">;" +
         more + "};";
}

std::string usable(const std::string& range) {
  return "chosen { qelta,usable-memory-range = <" + range + ">; };";
}

TEST(RamStart, FollowsTheTreeOnlyWhereItIsClear) {
  const std::string low = memory("0x60100000 0x1000000");
  const std::string around = memory("0x80000000 0x20000000");
  // The guess stands if it lies in a memory range; otherwise the lowest start is rounded up to 2
  // MiB, 0x60100000 to 0x60200000. Rounding 0xffe00001 would pass 4 GiB, so the guess stays.
  // qelta,usable-memory replaces reg even when empty. A usable range clips the memory, and then
  // the start of the overlap is taken: 0x80000000, although the guess lies inside
  // 0x80000000-0x90000000. Properties of the wrong length are ignored, as are ranges starting at 4
  // GiB, and a size that overflows still covers the guess.
  const std::pair<std::string, Address> cases[] = {
      {"", guess},
      {low, 0x60200000},
      {low + around, guess},
      {memory("0x80000000 0x8000000"), 0x80000000},  // The end is exclusive.
      {memory("0x88000000 1") + low, guess},
      {memory("0x90000000 1 0 1"), 0},
      {"bus {" + low + "};", 0x60200000},
      {memory("0x10000000 0 0x90000000 1 0x20000000"), 0x90000000},  // Empty, whole, half.
      {memory("0xffe00000 1"), 0xffe00000},
      {memory("0xffe00001 1"), guess},
      {R"(m { device_type = "memory2"; reg = <0 1>; };)", guess},
      {R"(m { device_type = "memory"; };)", guess},

      {memory("0 1", "qelta,usable-memory = <0x70000000 1>;"), 0x70000000},
      {memory("0 1", "qelta,usable-memory;"), guess},

      {"#address-cells = [00 02];" + low, 0x60200000},
      {"#address-cells = <3>;" + memory("0 0 0 1"), guess},
      {"#size-cells = <0>;" + low, guess},
      {"#address-cells = <2>;" + memory("0 0x70000000 1"), 0x70000000},
      {two_cells + memory("1 0 0 1 0 0x90000000 0 1"), 0x90000000},
      {two_cells + memory("0 0x80000000 1 0"), guess},
      {two_cells + memory("0 0x80000000 0xffffffff 0xffffffff"), guess},

      {usable("0x90000000 0x1000000") + around, 0x90000000},
      {usable("0x70000000 0x20000000") + low + around, 0x80000000},
      {usable("0x70000000 0x10000000") + low + around, guess},  // Touches, and does not meet.
      {usable("0x60000000 0") + low, guess},
      {usable("0x90000000") + low, 0x60200000},
      {two_cells + usable("1 0 0 1") + memory("0 0 0 1"), guess}};
  for (const auto& [source, expected] : cases) {
    EXPECT_EQ(validate_ram_start(guess, compile_tree(source).data()), expected) << source;
  }
}

TEST(RamStart, WhatIsNoTreeLeavesTheGuess) {
  const Buffer tree = compile_tree(memory("0 1"));
  EXPECT_EQ(validate_ram_start(guess, nullptr), guess);
  // The tree is intact but lies two bytes off its alignment.
  EXPECT_EQ(validate_ram_start(guess, (Buffer(2) + tree).data() + 2), guess);
  // This is the right magic number in the wrong byte order, since a device tree is big-endian.
  EXPECT_EQ(validate_ram_start(guess, packed(0xd00dfeed).data()), guess);

  // A property whose length leads back to its own tag.
  Buffer endless = tree;
  const int reg = fdt_first_property_offset(tree.data(), fdt_first_subnode(tree.data(), 0));
  // The length field is 4 bytes after the tag and the data 12 bytes after it, so -12 makes the
  // next step land on the same tag again.
  set_word(endless, fdt_off_dt_struct(tree.data()) + reg + 4, cpu_to_fdt32(-12));
  EXPECT_EQ(validate_ram_start(guess, endless.data()), guess);
}

TEST(RamStart, StaysInsideADamagedTree) {
  // The source uses all the properties that the walk reads, so that damage can strike any of them.
  const Buffer tree =
      compile_tree(two_cells + usable("0 0x1000 1 0") + memory("0 0x60100000 0 0x1000000") +
                   memory("0 0 0 1", "qelta,usable-memory = <0 0x70000000 0 1>;"));
  Arena arena;
  // A fixed seed makes a failing round come up again with the same number.
  std::mt19937 random(1);
  for (int round = 0; round < 100'000; ++round) {
    Buffer damaged = damage_tree(tree, random);
    // A boot loader passes no size, so the tree's own has to be believed.
    if (fdt_totalsize(damaged.data()) > tree.size()) fdt_set_totalsize(damaged.data(), tree.size());
    const Address start = validate_ram_start(guess, arena.copy_before_guard(damaged));
    // With random damage the right address is unknown, but the alignment must hold whether a range
    // or the guess was taken.
    ASSERT_EQ(start % 0x200000, 0U) << "round " << round;
  }
}

}  // namespace
