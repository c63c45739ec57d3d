#include "uefi/exit.h"

#include "uefi/kernel_tree.h"
#include "uefi/pci.h"
#include "uefi/settings.h"

Status exit_boot_callback(boot_memmap& map, exit_boot_context& context) {
  context.boot_memmap = &map;
  const bool is_done = assign_runtime_virtual_addresses(map.descriptors(), context.runtime_map,
                                                        context.runtime_count) &&
                       record_memory_map(context.new_fdt, map);
  return is_done ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

Status leave_boot_services(Handle image_handle, exit_boot_context& context, ExitCallback callback) {
  if (disable_pci_dma_flag) stop_bridge_bus_mastering();

  boot_memmap* map = nullptr;
  Status status = fetch_memory_map(map, true);
  if (failed(status)) return status;

  status = callback(*map, context);
  if (failed(status)) {
    discard_memory_map(map, true);
    return status;
  }

  status = boot_services().ExitBootServices(image_handle, map->map_key);
  if (status != EFI_INVALID_PARAMETER) return status;

  // A timer event changed the map. The firmware is half shut down by now, so the same record is
  // used again, and stays whatever happens.
  status = read_memory_map(*map);
  if (!failed(status)) status = callback(*map, context);
  if (failed(status)) return status;
  return boot_services().ExitBootServices(image_handle, map->map_key);
}
