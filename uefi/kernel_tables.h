// What the stub leaves for the kernel: its configuration tables, and the properties under /chosen.
// Kernels rely on every name and layout here; docs/kernel.md describes them.
#pragma once

#include "include/address.h"
#include "include/bytes.h"
#include "uefi/firmware/descriptors.h"

constexpr Guid QELTA_BOOT_MEMMAP_TABLE_GUID = "800f683f-d08b-423a-a293-965c3c6fe2b4"_guid;

// buffer_size bytes follow, of which the first memory_map_size hold descriptors.
struct boot_memmap {
  uint32_t memory_map_size;
  uint32_t descriptor_size;
  uint32_t descriptor_version;
  uint32_t map_key;
  uint32_t buffer_size;
  uint32_t reserved;

  Descriptors descriptors() { return {bytes_after(this), memory_map_size, descriptor_size}; }
};
ASSERT_ARM_LAYOUT(offsetof(boot_memmap, memory_map_size) == 0);
ASSERT_ARM_LAYOUT(offsetof(boot_memmap, descriptor_size) == 4);
ASSERT_ARM_LAYOUT(offsetof(boot_memmap, descriptor_version) == 8);
ASSERT_ARM_LAYOUT(offsetof(boot_memmap, map_key) == 12);
ASSERT_ARM_LAYOUT(offsetof(boot_memmap, buffer_size) == 16);
ASSERT_ARM_LAYOUT(sizeof(boot_memmap) == 24);

constexpr Guid QELTA_CPU_STATE_TABLE_GUID = "ef79e4aa-3c3d-4989-b902-07a943e550d2"_guid;

// Before and after the exit from boot services. In HYP mode the control register is HSCTLR.
struct cpu_state_table {
  uint32_t cpsr_before;
  uint32_t sctlr_before;
  uint32_t cpsr_after;
  uint32_t sctlr_after;
};

constexpr Guid QELTA_EVENT_LOG_TABLE_GUID = "b7799cb0-eca2-4943-9667-1fae07b747fa"_guid;

// The log follows, and then event_log_padding zero bytes.
struct [[gnu::packed]] event_log_table {
  uint32_t log_size;
  uint32_t final_events_size;  // How much of the final-events table the log already holds.
  uint8_t version;
};
ASSERT_ARM_LAYOUT(sizeof(event_log_table) == 9);
inline constexpr uint32_t event_log_padding = 3;

// Also names the device that offers an initrd through LoadFile2.
constexpr Guid QELTA_EFI_INITRD_MEDIA_GUID = "5568e427-68fc-4f3d-ac74-ca555231cc68"_guid;

struct initrd_table {
  Address base;
  uint32_t size;
};
ASSERT_ARM_LAYOUT(offsetof(initrd_table, size) == 4);

constexpr Guid QELTA_MEMRESERVE_TABLE_GUID = "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2"_guid;

// All zero, for the kernel's own use.
struct memreserve_entry {
  uint32_t first_word;
  uint32_t second_word;
  uint64_t long_word;
};
ASSERT_ARM_LAYOUT(sizeof(memreserve_entry) == 16);

// Also the vendor of the variable "RandomSeed".
constexpr Guid QELTA_SEED_TABLE_GUID = "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b"_guid;

struct seed_table {
  uint32_t seed_size;

  uint8_t* seed_bytes() { return bytes_after(this); }
};

constexpr Guid QELTA_SCREEN_INFO_TABLE_GUID = "e03fc20a-85dc-406e-b90e-4ab502371d95"_guid;

struct [[gnu::packed]] screen_info {
  uint64_t zero_at_00;
  uint32_t zero_at_08;
  std::array<uint8_t, 3> zero_at_0c;
  uint8_t type_byte;
  uint16_t zero_at_10;
  uint16_t width;
  uint16_t height;
  uint16_t depth;
  uint32_t frame_buffer_base;
  uint32_t frame_buffer_size;
  uint32_t zero_at_20;
  uint16_t line_length;
  uint8_t red_size, red_pos;
  uint8_t green_size, green_pos;
  uint8_t blue_size, blue_pos;
  uint8_t reserved_size, reserved_pos;
  uint32_t zero_at_2e;
  uint16_t fixed_word;
  uint16_t zero_at_34;
  uint32_t flags;
  uint32_t frame_buffer_base_high;
  uint16_t zero_at_3e;
};
ASSERT_ARM_LAYOUT(offsetof(screen_info, line_length) == 0x24 &&
                  offsetof(screen_info, flags) == 0x36);
ASSERT_ARM_LAYOUT(sizeof(screen_info) == 64);

inline constexpr const char* system_table_property = "qelta,uefi-system-table";
inline constexpr const char* mmap_start_property = "qelta,uefi-mmap-start";
inline constexpr const char* mmap_size_property = "qelta,uefi-mmap-size";
inline constexpr const char* mmap_desc_size_property = "qelta,uefi-mmap-desc-size";
inline constexpr const char* mmap_desc_ver_property = "qelta,uefi-mmap-desc-ver";
