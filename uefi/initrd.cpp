#include "uefi/initrd.h"

#include "uefi/firmware/owned.h"
#include "uefi/log.h"
#include "uefi/measure.h"
#include "uefi/settings.h"

namespace {

struct vendor_media_path {
  EFI_DEVICE_PATH vendor;
  Guid guid;
  EFI_DEVICE_PATH end;
};
ASSERT_ARM_LAYOUT(sizeof(vendor_media_path) == 24);

constexpr vendor_media_path initrd_device_path = {
    .vendor = {MEDIA_DEVICE_PATH, MEDIA_VENDOR_DP, offsetof(vendor_media_path, end)},
    .guid = QELTA_EFI_INITRD_MEDIA_GUID,
    .end = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, sizeof(EFI_DEVICE_PATH)}};

struct loaded_initrd {
  PageRun pages;
  Uintn size = 0;  // A device may deliver less than it asked room for.
};

// EFI_NOT_FOUND if there is no such device.
Status load_from_device(Address limit, loaded_initrd& initrd) {
  const EFI_DEVICE_PATH* path = &initrd_device_path.vendor;
  EFI_LOAD_FILE2_PROTOCOL* device = nullptr;
  if (Status status = protocol_on_path(path, device); failed(status)) return status;

  const auto load = [&](void* buffer) {
    return device->LoadFile(device, path, false, &initrd.size, buffer);
  };
  if (load(nullptr) != EFI_BUFFER_TOO_SMALL) return EFI_LOAD_ERROR;
  if (Status status = alloc_pages_below(initrd.size, initrd.pages, limit); failed(status)) {
    return status;
  }
  if (failed(load(initrd.pages.data()))) return EFI_LOAD_ERROR;
  stub_log(LEVEL_INFO "Loaded initrd from QELTA_EFI_INITRD_MEDIA_GUID device path\n");

  if (initrd.size != 0 &&
      !failed(measure_tagged_data(initrd.pages.address(), initrd.size, MEASURE_INITRD))) {
    stub_log(LEVEL_INFO "Measured initrd data into PCR 9\n");
  }
  return EFI_SUCCESS;
}

Status load_from_files(const EFI_LOADED_IMAGE_PROTOCOL& image, page_limits limits,
                       loaded_initrd& initrd) {
  const Status status = load_files_from_cmdline(image, u"initrd=", limits, initrd.pages);
  if (failed(status)) return status;
  initrd.size = initrd.pages.size();
  stub_log(LEVEL_INFO "Loaded initrd from command line option\n");
  return EFI_SUCCESS;
}

Status publish(loaded_initrd& initrd, const initrd_table** installed) {
  PoolBlock<initrd_table> table;
  if (Status status = table.allocate(EfiLoaderData); failed(status)) return status;
  *table = {.base = initrd.pages.address(), .size = initrd.size};

  const initrd_table* const address = table.get();
  if (Status status = table.publish(QELTA_EFI_INITRD_MEDIA_GUID); failed(status)) return status;
  initrd.pages.release();
  if (installed) *installed = address;
  return EFI_SUCCESS;
}

Status load_and_publish(const EFI_LOADED_IMAGE_PROTOCOL* image, page_limits limits,
                        const initrd_table** installed) {
  loaded_initrd initrd;
  Status status = load_from_device(limits.hard, initrd);
  if (status == EFI_NOT_FOUND) {
    status = image ? load_from_files(*image, limits, initrd) : EFI_NOT_READY;
    // No file was named, or the image did not come from a volume.
    if (status == EFI_NOT_READY || status == EFI_UNSUPPORTED) return EFI_SUCCESS;
  }
  return failed(status) ? status : publish(initrd, installed);
}

}  // namespace

Status obtain_initrd(const EFI_LOADED_IMAGE_PROTOCOL* image, page_limits limits,
                     const initrd_table** installed) {
  if (noinitrd_flag) return EFI_SUCCESS;
  const Status status = load_and_publish(image, limits, installed);
  if (failed(status)) stub_log(LEVEL_ERROR "ERROR: Failed to load initrd: 0x%lx\n", status);
  return status;
}
