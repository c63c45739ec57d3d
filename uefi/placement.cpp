/*
 * Takes pages at the first fitting place in a fresh copy of the memory map. fit_in works out a
 * start within one region; alloc_lowest_pages asks the firmware for it and goes on to the next
 * region if refused. reserve_kernel_region takes more than it needs this way, chooses an aligned
 * base, frees both ends and hands the middle to the caller's placement.
 */
#include "uefi/placement.h"

#include <algorithm>
#include <optional>

#include "uefi/firmware/owned.h"
#include "uefi/log.h"
#include "uefi/memory_map.h"

namespace {

// One past the last address, which needs 64 bits.
constexpr uint64_t address_space_end = uint64_t{highest_address} + 1;

std::optional<Address> fit_in(const EFI_MEMORY_DESCRIPTOR& region, uint32_t pages, uint32_t align,
                              Address min) {
  if (region.Type != EfiConventionalMemory) return std::nullopt;
  if ((region.Attribute & EFI_MEMORY_HOT_PLUGGABLE) != 0) return std::nullopt;
  if (region.NumberOfPages < pages || region.PhysicalStart > highest_address) return std::nullopt;

  // In 64 bits, because aligning may pass 4 GiB. A region of 0x200 pages at 0x1000, aligned to
  // 0x10000, starts at 0x10000 and ends at 0x201000, so 0x1f1 pages just fit. A `min` beyond the
  // region fails the last test.
  const uint64_t start = align_up(std::max<uint64_t>(region.PhysicalStart, min), align);
  const uint64_t end =
      std::min(region.PhysicalStart + region.NumberOfPages * page_size, address_space_end);
  if (start + uint64_t{pages} * page_size > end) return std::nullopt;
  return static_cast<Address>(start);
}

// Nothing below kernel_region_offset is used, so the base may lie that far below free memory.
Address choose_kernel_base(Address free_start) {
  // Going down works while the base plus kernel_region_offset is not below free_start. Otherwise
  // going up adds less than kernel_alignment - kernel_region_offset, so the region still ends
  // within the generous run.
  if (free_start % kernel_alignment <= kernel_region_offset) {
    return align_down(free_start, kernel_alignment);
  }
  const Address kernel_base = align_up(free_start, kernel_alignment);
  stub_log(LEVEL_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", free_start,
           kernel_base);
  return kernel_base;
}

}  // namespace

Status alloc_lowest_pages(uint32_t size, uint32_t align, PageRun& pages, Address min) {
  boot_memmap* fetched = nullptr;
  if (Status status = fetch_memory_map(fetched, false); failed(status)) return status;
  const PoolBlock<boot_memmap> map(fetched);

  // Goes in the order of the map, which is not sorted here.
  for (const EFI_MEMORY_DESCRIPTOR& region : map->descriptors()) {
    const std::optional<Address> start =
        fit_in(region, pages_for(size), std::max(align, page_size), min);
    if (start && !failed(alloc_pages_at(size, pages, *start))) return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

Status reserve_kernel_region(kernel_placement& placement) {
  // Enough to hold the region wherever the alignment falls; both ends are given back.
  constexpr uint32_t generous_size = kernel_region_size + kernel_alignment;
  PageRun generous;
  if (Status status = alloc_lowest_pages(generous_size, page_size, generous, 0); failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
    return status;
  }

  // From here on no object owns the run, until the placement takes the middle part below.
  const Address free_start = generous.release();
  const Address kernel_base = choose_kernel_base(free_start);
  const Address reserve_addr = kernel_base + kernel_region_offset;
  const Address reserve_end = reserve_addr + kernel_region_size;
  free_pages_region(reserve_addr - free_start, free_start);
  free_pages_region(free_start + generous_size - reserve_end, reserve_end);

  placement.kernel_address = kernel_base + kernel_offset;
  placement.kernel_region = PageRun(reserve_addr, kernel_region_size);
  stub_log(LEVEL_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
           placement.kernel_address, reserve_addr);
  return EFI_SUCCESS;
}
