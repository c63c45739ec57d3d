#include "uefi/final_stage.h"

#include "include/device_tree.h"
#include "include/handover.h"
#include "uefi/cpu_state.h"
#include "uefi/exit.h"
#include "uefi/kernel_tree.h"
#include "uefi/log.h"
#include "uefi/settings.h"
#include "uefi/source_tree.h"

namespace {

constexpr uint32_t new_tree_capacity = 2 * MiB;

bool make_new_tree(Bytes source, const char* cmdline, PageRun& tree) {
  if (failed(alloc_pages_below(new_tree_capacity, tree, highest_address))) {
    stub_log(LEVEL_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
    return false;
  }
  if (!build_kernel_tree({tree.data(), tree.size()}, source, cmdline)) {
    stub_log(LEVEL_ERROR "ERROR: Unable to construct new device tree.\n");
    return false;
  }
  return true;
}

// Boot services are gone: nothing is printed or freed any more.
[[noreturn]] void hand_over(const exit_boot_context& context, Address kernel_address) {
  if (!novamap_flag) {
    enter_virtual_mode(context.runtime_map, context.runtime_count, *context.boot_memmap);
  }
  record_cpu_state_after_exit();
  uefi_handover_entry(kernel_address, address_of(context.new_fdt), fdt_totalsize(context.new_fdt));
}

Status try_to_boot(Handle image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                   Address kernel_address, const char* cmdline) {
  exit_boot_context context;
  if (!novamap_flag) {
    if (Status status = alloc_runtime_map(context.runtime_map); failed(status)) {
      stub_log(LEVEL_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
      return status;
    }
  }

  PageRun tree_file;
  if (!load_tree_file(image, cmdline, tree_file)) return EFI_LOAD_ERROR;
  const Bytes source = choose_source_tree(tree_file);

  stub_log(LEVEL_INFO "Exiting boot services...\n");
  PageRun new_tree;
  if (!make_new_tree(source, cmdline, new_tree)) return EFI_LOAD_ERROR;
  context.new_fdt = new_tree.data();

  if (failed(leave_boot_services(image_handle, context, exit_boot_callback))) {
    stub_log(LEVEL_ERROR "ERROR: Exit boot services failed.\n");
    return EFI_LOAD_ERROR;
  }
  hand_over(context, kernel_address);
}

}  // namespace

Status boot_with_device_tree(Handle image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                             Address kernel_address, const char* cmdline) {
  const Status status = try_to_boot(image_handle, image, kernel_address, cmdline);
  stub_log(LEVEL_ERROR "ERROR: Failed to update FDT and exit boot services\n");
  return status;
}
