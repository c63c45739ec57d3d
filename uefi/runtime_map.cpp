#include "uefi/runtime_map.h"

#include "include/layout.h"
#include "uefi/settings.h"

namespace {

constexpr uint64_t virtual_window_start = 0x20000000;
constexpr uint64_t no_virtual_address = UINT64_MAX;

// A region keeps its place within a granule, and a large aligned one stays aligned to a block, so
// that the kernel can map it with pages or blocks of those sizes.
constexpr uint32_t granule_size = 64 * KiB;
constexpr uint32_t block_size = 2 * MiB;

// Takes room for the region at the cursor, and returns its virtual address.
uint64_t place(const EFI_MEMORY_DESCRIPTOR& region, uint64_t& cursor) {
  const uint64_t offset = region.PhysicalStart % granule_size;
  const uint64_t size = region.NumberOfPages * page_size + offset;
  const bool is_block = region.PhysicalStart % block_size == 0 && size >= block_size;

  const uint64_t start = align_up(cursor, is_block ? block_size : granule_size);
  cursor = start + size;
  return start + offset;
}

}  // namespace

Status alloc_runtime_map(virtual_map& runtime_map) {
  if (Status status = probe_memory_map(runtime_map.shape); failed(status)) return status;
  return runtime_map.descriptors.allocate(EfiLoaderData, runtime_map.shape.size);
}

bool assign_runtime_virtual_addresses(Descriptors regions, virtual_map& runtime_map,
                                      uint32_t& count) {
  count = 0;
  uint64_t cursor = virtual_window_start;
  for (EFI_MEMORY_DESCRIPTOR& region : regions) {
    if (!is_runtime(region)) continue;
    region.VirtualStart = region.PhysicalStart;
    if (novamap_flag) continue;

    const Uintn used = count * regions.stride();
    if (runtime_map.shape.size - used < regions.stride()) return false;
    region.VirtualStart = place(region, cursor);
    memcpy(runtime_map.descriptors.get() + used, &region, regions.stride());
    ++count;
  }
  return true;
}

void enter_virtual_mode(const virtual_map& runtime_map, uint32_t count, boot_memmap& final_map) {
  const memory_map_shape& shape = runtime_map.shape;
  const Status status = runtime_services().SetVirtualAddressMap(
      count * shape.descriptor_size, shape.descriptor_size, shape.descriptor_version,
      runtime_map.descriptors.get());
  if (!failed(status)) return;

  for (EFI_MEMORY_DESCRIPTOR& region : final_map.descriptors()) {
    if (is_runtime(region)) region.VirtualStart = no_virtual_address;
  }
}
