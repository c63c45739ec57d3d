// The memory map, pages, and the kernel's place.

#include "tests/unit/stub_test.h"
#include "uefi/image_pages.h"
#include "uefi/memory_map.h"
#include "uefi/placement.h"

namespace {

EFI_MEMORY_DESCRIPTOR free_memory(uint64_t start, uint64_t pages, uint64_t attributes = 0) {
  return {EfiConventionalMemory, start, 0, pages, attributes};
}

TEST(MemoryMap, HasRoomFor32MoreDescriptors) {
  // The map has grown to 34 or 35 descriptors by the time it is read, which brackets the limit
  // exactly.
  for (const size_t growth : {32, 33}) {
    Firmware firmware;
    firmware.before_call = [&](const std::string& call) {
      if (call == "GetMemoryMap read") firmware.memory.resize(2 + growth);
    };
    boot_memmap* map = nullptr;
    const Status status = fetch_memory_map(map, true);

    // The buffer is allocated and installed before the map is read, because an allocation changes
    // the map. 0x678 = 1656 bytes are 34 descriptors of 48 bytes and a 24-byte header. On failure
    // the table is removed before its memory is freed.
    Texts expected = {"GetMemoryMap probe", "AllocatePool 9 678", "InstallTable 800f683f",
                      "GetMemoryMap read"};
    if (growth == 32) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(packed(map->memory_map_size, map->descriptor_size, map->buffer_size),
                packed(34 * 48, 48, 34 * 48));
    } else {
      EXPECT_EQ(status, EFI_BUFFER_TOO_SMALL);
      expected.insert(expected.end(), {"RemoveTable 800f683f", "FreePool 678"});
    }
    EXPECT_EQ(firmware.calls, expected);
  }
}

TEST(Pages, AreCountedAndLimitedInWholePages) {
  Firmware firmware;
  // The allocations are all refused, since what matters here is the numbers that reach the
  // firmware.
  firmware.fail("AllocatePages");
  PageRun pages;
  alloc_pages_below(1, pages, 0xffffffff);
  alloc_pages_below(0x1001, pages, 0x20000fff);
  // Rounding this size up with a 32-bit addition would wrap to 0 pages; 0x100000 is right. The
  // limit 0x20000000 covers one byte of its page, so that page is excluded, whereas 0x20000fff
  // above covers its page fully.
  alloc_pages_below(0xffffffff, pages, 0x20000000);
  // Nothing is to be freed here, and no FreePages call may appear.
  free_pages_region(0, 0x1000);
  EXPECT_THAT(firmware.calls,
              ElementsAre("AllocatePages 1 below ffffffff", "AllocatePages 2 below 20000fff",
                          "AllocatePages 100000 below 1fffffff"));
}

TEST(Pages, TheFirstFitInTheMapWins) {
  constexpr uint64_t hot_pluggable = 0x100000;
  struct Case {
    std::vector<EFI_MEMORY_DESCRIPTOR> map;
    uint32_t align, min;
    std::optional<Address> expected;
  };
  // Two pages are wanted. Map order decides, not the address, so 0x9000 comes before 0x1000. Other
  // memory types, hot-pluggable memory and single pages are passed over. Alignment can spoil a
  // region: 0x1000-0x11000 has one page left from 0x10000. A minimum of 0x2001 is rounded up to
  // 0x3000, where two pages just fit. The run must end at or below 4 GiB: from 0xffffe000 it does,
  // from 0xfffff000 it does not.
  const Case cases[] = {
      {{free_memory(0x9000, 2), free_memory(0x1000, 2)}, 0, 0, 0x9000},
      {{free_memory(0, 2)}, 16, 0, 0},
      {{{EfiLoaderData, 0x1000, 0, 9, 0},
        free_memory(0xa000, 9, hot_pluggable),
        free_memory(0x20000, 1)},
       0,
       0,
       {}},
      {{free_memory(0xa000, 9, ~hot_pluggable)}, 0, 0, 0xa000},
      {{free_memory(0x1000, 0x10), free_memory(0x21000, 0x11)}, 0x10000, 0, 0x30000},
      {{free_memory(0x1000, 4)}, 0, 0x2001, 0x3000},
      {{free_memory(0x1000, 4)}, 0, 0x3001, {}},
      {{free_memory(0x100000000, 9), free_memory(0xfffff000, 9)}, 0, 0, {}},
      {{free_memory(0xffffe000, 9)}, 0, 0, 0xffffe000}};
  for (const auto& [map, align, min, expected] : cases) {
    Firmware firmware;
    firmware.memory = map;
    PageRun pages;
    EXPECT_EQ(alloc_lowest_pages(0x1001, align, pages, min),
              expected ? EFI_SUCCESS : EFI_NOT_FOUND);
    EXPECT_EQ(pages.address(), expected.value_or(0));
    // Address 0 is a valid result in the second case and also what an empty PageRun reports, so
    // the pages held have to tell the two apart.
    EXPECT_EQ(firmware.held(), expected ? Texts{"pages 2"} : Texts{});
  }

  Firmware firmware;
  firmware.memory = cases[0].map;
  firmware.fail("AllocatePages 2 at 9000");
  PageRun pages;
  alloc_lowest_pages(0x1001, 0, pages, 0);
  EXPECT_EQ(pages.address(), 0x1000U) << "a refusal leads on to the next";
}

TEST(Placement, Keeps32MiBAboveAnAlignedBase) {
  // The base is a multiple of 2 MiB, the kernel goes 0x8000 above it, and the 32 MiB kept start at
  // base + 0x3000. From 0x80000000 that frees 3 pages in front and 0x1fd behind. A start of
  // 0x80004000 is already past base + 0x3000, so the base moves up to 0x80200000. The last region
  // ends exactly at 4 GiB.
  const std::tuple<Address, Address, Texts, std::string> cases[] = {
      {0x80000000, 0x80008000, {"FreePages 3 at 80000000", "FreePages 1fd at 82003000"}, ""},
      {0x80003000, 0x80008000, {"FreePages 200 at 82003000"}, ""},
      {0x80004000,
       0x80208000,
       {"FreePages 1ff at 80004000", "FreePages 1 at 82203000"},
       said("Free memory starts at 0x80004000, setting kernel_base to 0x80200000")},
      {0xfde00000, 0xfde08000, {"FreePages 3 at fde00000", "FreePages 1fd at ffe03000"}, ""}};
  for (const auto& [start, kernel_address, frees, console] : cases) {
    Firmware firmware;
    // The first region is one page short of the 0x2200 needed and must be skipped.
    firmware.memory = {free_memory(0x1000, 0x21ff), free_memory(start, 0x2200)};
    kernel_placement placement;
    EXPECT_EQ(reserve_kernel_region(placement), EFI_SUCCESS);
    EXPECT_EQ(placement.kernel_address, kernel_address);
    EXPECT_TRUE(firmware.holds_pages(kernel_address - 0x5000, 0x2000000));
    EXPECT_EQ(firmware.calls_to("FreePages"), frees);
    EXPECT_EQ(firmware.console, console);
  }
}

TEST(ImagePages, AreProtectedAsFarAsTheFirmwareGoes) {
  // The image takes 0x5000 bytes from 0x1000, of which the first 0x2000 are code. 0x20000 is the
  // read-only attribute and 0x4000 the one that forbids execution.
  const std::string get = "Attributes get 1000 5000", ro = "Attributes set 1000 2000 20000",
                    no_exec = "Attributes set 3000 3000 4000",
                    exec = "Attributes clear 1000 2000 4000";
  // Code is made read-only first. Then what is missing is done: data loses execution if the image
  // was executable, or code gains it if the image was not. Without the protocol nothing is said,
  // and a failed step gives a warning and no further calls.
  const std::tuple<uint64_t, std::string, Texts, std::string> cases[] = {
      {0, "-", {get, ro, no_exec}, ""},
      {0x4000, "-", {get, ro, exec}, ""},
      {0, "LocateProtocol", {}, ""},
      {0, get, {get}, "retrieve memory attributes for image region: 0x80000007"},
      {0, ro, {get, ro}, "remap code region read-only"},
      {0x4000, exec, {get, ro, exec}, "remap code region executable"},
      {0, no_exec, {get, ro, no_exec}, "remap data region non-executable"}};
  for (const auto& [found, failing, calls, warning] : cases) {
    Firmware firmware;
    MemoryAttributes protocol(found);
    firmware.fail(failing);
    protect_image_pages(0x1000, 0x5000, 0x2000);
    EXPECT_EQ(firmware.calls_to("Attributes"), calls);
    EXPECT_EQ(firmware.console, warning.empty() ? "" : said("WARNING: Failed to " + warning));
  }
}

TEST(ImagePages, MoveToThePreferredPlaceOrTheLowest) {
  Firmware firmware;
  const Buffer contents = noise(5000);
  Address image = address_of(firmware.arena.copy_of(contents));
  const auto move = [&](uint32_t size) {
    return move_image(&image, size, 0x3000, 0x41000000, 0x10000, 0x40000001);
  };
  EXPECT_EQ(move(0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(move(0x3001), EFI_INVALID_PARAMETER);
  EXPECT_EQ(move_image(nullptr, 1, 1, 0, 0, 0), EFI_INVALID_PARAMETER);

  // The first move gets the preferred address. The copy there stays allocated, so the second goes
  // to the lowest place: the minimum 0x40000001 rounded up to a multiple of 0x10000. image is
  // updated each time, so the second move copies from the first copy.
  for (const Address expected : {0x41000000, 0x40010000}) {
    EXPECT_EQ(move(5000), EFI_SUCCESS);
    // This has to stop the test on failure, since the next line reads through the address.
    ASSERT_TRUE(image == expected && firmware.holds_pages(image, 0x3000));
    EXPECT_EQ(buffer_of(Bytes(pointer_to(image), 5000)), contents);
  }
  EXPECT_EQ(move(5000), EFI_NOT_FOUND);
  EXPECT_EQ(firmware.console, said("ERROR: Failed to allocate usable memory for kernel."));
}

}  // namespace
