#include "uefi/image_pages.h"

#include "uefi/firmware/protocols.h"
#include "uefi/firmware/services.h"
#include "uefi/log.h"
#include "uefi/placement.h"

void protect_image_pages(Address base, uint32_t size, uint32_t text_size) {
  EFI_MEMORY_ATTRIBUTE_PROTOCOL* memory = nullptr;
  if (failed(locate_protocol(memory))) return;

  uint64_t attributes = 0;
  if (Status status = memory->GetMemoryAttributes(memory, base, size, &attributes);
      failed(status)) {
    stub_log(LEVEL_WARNING
             "WARNING: Failed to retrieve memory attributes for image region: 0x%lx\n",
             status);
    return;
  }

  if (failed(memory->SetMemoryAttributes(memory, base, text_size, EFI_MEMORY_RO))) {
    stub_log(LEVEL_WARNING "WARNING: Failed to remap code region read-only\n");
    return;
  }

  // Only one of the two parts is not yet as it should be.
  if ((attributes & EFI_MEMORY_XP) != 0) {
    if (failed(memory->ClearMemoryAttributes(memory, base, text_size, EFI_MEMORY_XP))) {
      stub_log(LEVEL_WARNING "WARNING: Failed to remap code region executable\n");
    }
  } else if (failed(memory->SetMemoryAttributes(memory, uint64_t{base} + text_size,
                                                size - text_size, EFI_MEMORY_XP))) {
    stub_log(LEVEL_WARNING "WARNING: Failed to remap data region non-executable\n");
  }
}

Status move_image(Address* image_address, uint32_t image_size, uint32_t alloc_size,
                  Address preferred_address, uint32_t align, Address min) {
  if (!image_address || image_size == 0 || image_size > alloc_size) return EFI_INVALID_PARAMETER;

  PageRun pages;
  Status status = alloc_pages_at(alloc_size, pages, preferred_address);
  if (failed(status)) status = alloc_lowest_pages(alloc_size, align, pages, min);
  if (failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to allocate usable memory for kernel.\n");
    return status;
  }

  memcpy(pages.data(), pointer_to(*image_address), image_size);
  *image_address = pages.release();
  return EFI_SUCCESS;
}
