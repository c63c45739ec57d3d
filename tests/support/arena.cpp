/*
 * Maps a fixed range of low addresses and divides it at pages_end. The pages below are closed to
 * all access until set_accessible opens them. The memory above is open to the MMU but poisoned for
 * the sanitizer, and take_block lifts the poison from one piece after another, moving next_block_
 * up and never back.
 */
#include "tests/support/arena.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

namespace {

constexpr Address arena_end = Arena::pages_end + 0x400000;
constexpr size_t gap = 64;
constexpr size_t host_page = 4096;
constexpr uint8_t garbage = 0xaf;

}  // namespace

Arena::Arena() {
  if (mmap(pointer_to(pages_start), arena_end - pages_start, PROT_NONE,
           MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) == MAP_FAILED) {
    throw std::runtime_error("the arena's addresses are taken");
  }
  mprotect(pointer_to(pages_end), arena_end - pages_end, PROT_READ | PROT_WRITE);
  ASAN_POISON_MEMORY_REGION(pointer_to(pages_end), arena_end - pages_end);
}

Arena::~Arena() {
  // The poison is kept apart from the mapping, so it is lifted before these addresses can go to
  // something else.
  ASAN_UNPOISON_MEMORY_REGION(pointer_to(pages_end), arena_end - pages_end);
  munmap(pointer_to(pages_start), arena_end - pages_start);
}

uint8_t* Arena::take_block(size_t size) {
  // Room for two gaps keeps poison behind the last block too. From 0x44000000, 10 bytes land at
  // 0x44000040 and the next block at 0x44000090.
  if (size + 2 * gap > arena_end - next_block_) return nullptr;
  uint8_t* const block = pointer_to(next_block_ + gap);
  next_block_ += gap + align_up(size, 8);
  ASAN_UNPOISON_MEMORY_REGION(block, size);
  memset(block, garbage, size);
  return block;
}

void Arena::retire_block(const void* block, size_t size) { ASAN_POISON_MEMORY_REGION(block, size); }

uint8_t* Arena::copy_of(Bytes bytes) {
  return std::ranges::copy(bytes, take_block(bytes.size())).out - bytes.size();
}

void Arena::set_accessible(uint64_t start, uint64_t size, bool accessible) {
  if (start < pages_start || start + size > pages_end) return;
  mprotect(pointer_to(start), size, accessible ? PROT_READ | PROT_WRITE : PROT_NONE);
}

uint8_t* Arena::copy_before_guard(Bytes bytes) {
  // The last page is left closed as the guard, since the memory above pages_end is open to the
  // MMU. 10 bytes open the page at 0x43ffe000 and go to 0x43ffeff0, so they end 6 bytes short of
  // the guard.
  const Address guard = pages_end - host_page;
  const size_t size = align_up(bytes.size(), host_page);
  set_accessible(guard - size, size, true);
  uint8_t* const copy = pointer_to(guard - align_up(bytes.size(), 8));
  std::ranges::copy(bytes, copy);
  return copy;
}
