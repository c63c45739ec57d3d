/*
 * Wraps GetMemoryMap in two steps: a probe without a buffer learns the size, then a read fills a
 * record with room to spare. fetch_memory_map joins both and can install the record as a
 * configuration table; discard_memory_map must be given the same flag.
 */
#include "uefi/memory_map.h"

#include "uefi/firmware/owned.h"

namespace {

// Allocating the record changes the map, and a retried exit has to make do with the same record.
constexpr uint32_t spare_descriptors = 32;

}  // namespace

Status probe_memory_map(memory_map_shape& shape) {
  shape = {};
  Uintn key = 0;
  const Status status = boot_services().GetMemoryMap(
      &shape.size, nullptr, &key, &shape.descriptor_size, &shape.descriptor_version);
  // Without a buffer, "too small" is the answer that brings a size.
  return status == EFI_BUFFER_TOO_SMALL ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

Status read_memory_map(boot_memmap& map) {
  // The firmware overwrites the size with what it used, so each read starts again from the full
  // capacity.
  map.memory_map_size = map.buffer_size;
  return boot_services().GetMemoryMap(&map.memory_map_size, bytes_after(&map), &map.map_key,
                                      &map.descriptor_size, &map.descriptor_version);
}

Status fetch_memory_map(boot_memmap*& map, bool install) {
  memory_map_shape shape;
  Status status = probe_memory_map(shape);
  if (failed(status)) return status;

  // With 4800 bytes of 48-byte descriptors: 4800 + 32 * 48 = 6336.
  const uint32_t buffer_size = shape.size + spare_descriptors * shape.descriptor_size;
  PoolBlock<boot_memmap> block;
  status = block.allocate(install ? EfiACPIReclaimMemory : EfiLoaderData,
                          sizeof(boot_memmap) + buffer_size);
  if (failed(status)) return status;
  block->buffer_size = buffer_size;

  // Before the map is read, because installing may change it.
  if (install) status = install_table(QELTA_BOOT_MEMMAP_TABLE_GUID, block.get());
  if (failed(status)) return status;

  status = read_memory_map(*block);
  if (failed(status)) {
    // An installed table has to be removed before its memory is freed, which the block's own
    // cleanup would not do.
    discard_memory_map(block.release(), install);
    return status;
  }
  map = block.release();
  return EFI_SUCCESS;
}

void discard_memory_map(boot_memmap* map, bool installed) {
  if (installed) remove_table(QELTA_BOOT_MEMMAP_TABLE_GUID);
  free_pool(map);
}
