// Owners of pool blocks, open files and events: each gives back what it holds when it goes.
// None may go after boot services have ended; the hand-over never returns, so none does.
#pragma once

#include <utility>

#include "uefi/firmware/file_protocols.h"
#include "uefi/firmware/services.h"

void free_pool(void* block);
void close_file(EFI_FILE_PROTOCOL* file);
void close_event(Event event);

template <typename T, auto give_back>
class Owned {
 public:
  Owned() = default;
  explicit Owned(T* resource) : resource_(resource) {}
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (resource_) give_back(resource_);
  }

  // Calls `make` with the address of a pointer, and takes what it left there if it succeeds.
  template <typename Make>
  Status acquire(Make make) {
    T* made = nullptr;
    const Status status = make(&made);
    if (!failed(status)) resource_ = made;
    return status;
  }

  T* get() const { return resource_; }
  T* operator->() const { return resource_; }
  T* release() { return std::exchange(resource_, nullptr); }

 private:
  T* resource_ = nullptr;
};

using OpenFile = Owned<EFI_FILE_PROTOCOL, close_file>;
using OpenEvent = Owned<void, close_event>;

template <typename T>
class PoolBlock : public Owned<T, free_pool> {
 public:
  using Owned<T, free_pool>::Owned;

  // `size` counts bytes, and may leave room for what follows a T.
  Status allocate(MemoryType type, Uintn size = sizeof(T)) {
    return this->acquire([=](T** block) {
      return boot_services().AllocatePool(type, size, reinterpret_cast<void**>(block));
    });
  }

  T& operator*() const { return *this->get(); }

  // Installs the block as a configuration table. If that succeeds, the kernel owns it.
  Status publish(const Guid& guid) {
    const Status status = install_table(guid, this->get());
    if (!failed(status)) this->release();
    return status;
  }
};
