// Real images, packed by the product's own packer.
#pragma once

#include <map>

#include "tests/support/files.h"

struct Image {
  explicit Image(Buffer raw_kernel, const std::string& bss_size = "0");

  // A symbol's link address, which is also its offset in the file.
  Address operator[](const std::string& symbol) const { return symbols.at(symbol); }

  Buffer kernel;
  Path path;
  Buffer bytes;
  std::map<std::string, Address> symbols;
};

// The probe, followed by that many bytes which its checksum covers too.
Buffer probe_kernel(size_t filler = 0);

// Where an image that is in the way of the kernel moves to.
inline Address relocated_copy_of(Address kernel_end) { return (kernel_end + 0x900) & ~0xffU; }
