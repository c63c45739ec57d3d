// Host memory with 32-bit addresses, in which whatever has not been handed out traps.
#pragma once

#include "tests/support/files.h"

class Arena {
 public:
  // Where pages can be had; small blocks lie above.
  static constexpr Address pages_start = 0x40000000;
  static constexpr Address pages_end = 0x44000000;

  Arena();
  Arena(const Arena&) = delete;
  ~Arena();

  // Garbage between poisoned gaps, never used twice; null if there is no room.
  uint8_t* take_block(size_t size);
  void retire_block(const void* block, size_t size);
  uint8_t* copy_of(Bytes bytes);

  // Pages are guarded by the MMU, which also catches libraries built without the sanitizer.
  // Addresses outside the arena are ignored.
  void set_accessible(uint64_t start, uint64_t size, bool accessible);

  // Ends within 8 bytes of such a guard. Overwritten by the next call.
  uint8_t* copy_before_guard(Bytes bytes);

 private:
  Address next_block_ = pages_end;
};
