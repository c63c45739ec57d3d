/*
 * Runs the steps of the boot one after another and ends in boot_with_device_tree. Only a failed
 * check of the CPU stops it earlier; the other steps go on without what they could not get. They
 * leave their results mostly in configuration tables and in flags, so they have to come before the
 * hand-over.
 */
#include "uefi/boot_flow.h"

#include "uefi/cpu_state.h"
#include "uefi/event_log.h"
#include "uefi/final_stage.h"
#include "uefi/firmware/owned.h"
#include "uefi/graphics.h"
#include "uefi/initrd.h"
#include "uefi/log.h"
#include "uefi/screen_info.h"
#include "uefi/seed.h"
#include "uefi/settings.h"

namespace {

// The initrd has to lie in the memory that the kernel maps first.
page_limits initrd_limits(Address kernel_address) {
  constexpr uint32_t mapping_alignment = 4 * MiB;
  constexpr uint32_t mapping_size = 512 * MiB;
  // A kernel at 0x40208000 gives 0x40000000 + 512 MiB = 0x60000000. The sum is made in 64 bits, so
  // near the top of memory it saturates and does not wrap to a low limit.
  return {.hard = saturate(uint64_t{align_down(kernel_address, mapping_alignment)} + mapping_size)};
}

bool firmware_takes_virtual_map() {
  const auto* properties =
      static_cast<const EFI_RT_PROPERTIES_TABLE*>(find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
  // Firmware without this table is taken to support the call.
  return !properties ||
         (properties->RuntimeServicesSupported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP) != 0;
}

void install_memreserve_table() {
  PoolBlock<memreserve_entry> entry;
  if (failed(entry.allocate(EfiLoaderData))) {
    stub_log(LEVEL_ERROR "ERROR: Failed to allocate memreserve entry!\n");
    return;
  }
  *entry = {};
  if (failed(entry.publish(QELTA_MEMRESERVE_TABLE_GUID))) {
    stub_log(LEVEL_ERROR "ERROR: Failed to install memreserve config table!\n");
  }
}

}  // namespace

Status stub_common_boot(Handle image_handle, const EFI_LOADED_IMAGE_PROTOCOL& image,
                        Address kernel_address, const char* cmdline) {
  if (Status status = record_cpu_state_and_check(); failed(status)) return status;

  // A kernel can start without any of these.
  screen_info* const screen = describe_screen();
  retrieve_event_log();
  obtain_initrd(&image, initrd_limits(kernel_address));
  collect_boot_seed();
  // Only ever sets the flag, so a choice made earlier is kept.
  if (!firmware_takes_virtual_map()) novamap_flag = true;
  install_memreserve_table();

  const Status status = boot_with_device_tree(image_handle, image, kernel_address, cmdline);
  // Reached only when the hand-over failed.
  drop_screen_info_table(screen);
  return status;
}
