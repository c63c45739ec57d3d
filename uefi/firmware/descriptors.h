// The descriptors of a memory map, whose stride is the firmware's and not their declared size.
#pragma once

#include "uefi/firmware/system_table.h"

class Descriptors {
 public:
  struct Iterator {
    uint8_t* position;
    Uintn stride;

    EFI_MEMORY_DESCRIPTOR& operator*() const {
      return *reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(position);
    }
    void operator++() { position += stride; }
    bool operator==(const Iterator& other) const { return position == other.position; }
  };

  Descriptors(uint8_t* first, Uintn size, Uintn stride)
      : first_(first), count_(size / stride), stride_(stride) {}

  Iterator begin() const { return {first_, stride_}; }
  Iterator end() const { return {first_ + size_t{count_} * stride_, stride_}; }
  Uintn stride() const { return stride_; }

 private:
  uint8_t* first_;
  Uintn count_;
  Uintn stride_;
};

inline bool is_runtime(const EFI_MEMORY_DESCRIPTOR& descriptor) {
  return (descriptor.Attribute & EFI_MEMORY_RUNTIME) != 0;
}
