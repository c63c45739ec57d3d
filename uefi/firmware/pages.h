// Runs of EfiLoaderData pages, counted in bytes.
#pragma once

#include <utility>

#include "include/address.h"
#include "include/layout.h"
#include "uefi/firmware/base.h"

constexpr uint32_t pages_for(uint32_t size) {
  return size / page_size + (size % page_size != 0 ? 1 : 0);
}

// Frees the pages that hold `size` bytes from `address`; none for a size of 0.
void free_pages_region(uint32_t size, Address address);

// Owns the pages that hold size() bytes.
class PageRun {
 public:
  PageRun() = default;
  PageRun(Address address, uint32_t size) : address_(address), size_(size) {}
  PageRun(const PageRun&) = delete;
  ~PageRun() { free_pages_region(size_, address_); }

  // The pages held so far go with `other`.
  PageRun& operator=(PageRun&& other) noexcept {
    std::swap(address_, other.address_);
    std::swap(size_, other.size_);
    return *this;
  }

  Address address() const { return address_; }
  uint8_t* data() const { return pointer_to(address_); }
  uint32_t size() const { return size_; }

  // Takes the new size if it needs just as many pages.
  bool resize_in_place(uint32_t size) {
    if (pages_for(size) != pages_for(size_)) return false;
    size_ = size;
    return true;
  }

  Address release() {
    size_ = 0;
    return address_;
  }

 private:
  Address address_ = 0;
  uint32_t size_ = 0;
};

// `max` is the highest address that the pages may occupy.
Status alloc_pages_below(uint32_t size, PageRun& pages, Address max);

Status alloc_pages_at(uint32_t size, PageRun& pages, Address address);
