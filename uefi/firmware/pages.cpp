#include "uefi/firmware/pages.h"

#include "uefi/firmware/services.h"

namespace {

Status alloc_pages(AllocateType how, uint32_t size, PageRun& pages, uint64_t address) {
  const Status status =
      boot_services().AllocatePages(how, EfiLoaderData, pages_for(size), &address);
  if (!failed(status)) pages = PageRun(static_cast<Address>(address), size);
  return status;
}

}  // namespace

void free_pages_region(uint32_t size, Address address) {
  if (size != 0) boot_services().FreePages(address, pages_for(size));
}

Status alloc_pages_below(uint32_t size, PageRun& pages, Address max) {
  const Address last_byte_of_last_page = align_down(max + 1, page_size) - 1;
  return alloc_pages(AllocateMaxAddress, size, pages, last_byte_of_last_page);
}

Status alloc_pages_at(uint32_t size, PageRun& pages, Address address) {
  return alloc_pages(AllocateAddress, size, pages, address);
}
