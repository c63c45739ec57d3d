#include "uefi/entry.h"

#include "include/device_tree.h"
#include "uefi/boot_flow.h"
#include "uefi/cmdline.h"
#include "uefi/log.h"
#include "uefi/placement.h"

Status uefi_image_entry(Handle image_handle, EFI_SYSTEM_TABLE* table) {
  system_table = table;
  if (table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;
  point_stack_guard_slot();

  EFI_LOADED_IMAGE_PROTOCOL* image = nullptr;
  if (Status status = handle_protocol(image_handle, image); failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to get loaded image protocol\n");
    return status;
  }

  PoolBlock<char> cmdline;
  if (Status status = prepare_cmdline(*image, cmdline); failed(status)) return status;
  stub_log(LEVEL_INFO "Booting Qelta Kernel...\n");

  kernel_placement placement;
  if (Status status = reserve_kernel_region(placement); failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to relocate kernel\n");
    return status;
  }
  return stub_common_boot(image_handle, *image, placement.kernel_address, cmdline.get());
}
