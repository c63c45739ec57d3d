// One simulated UEFI firmware, for what real firmware will not do on demand. It keeps a ledger of
// all that it hands out, and fails the test on a free that does not match, on any call between the
// last GetMemoryMap and the exit, and on any call but SetVirtualAddressMap after the exit.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>

#include "tests/support/arena.h"
#include "uefi/firmware/protocols.h"
#include "uefi/firmware/system_table.h"

inline constexpr Status EFI_DEVICE_ERROR = EFI_ERROR_BIT | 7;

using Texts = std::vector<std::string>;

class Firmware {
 public:
  struct Block {
    MemoryType type;
    size_t size;
  };
  struct Variable {
    Guid vendor;
    Buffer data;
    uint32_t attributes = 0;
  };
  struct HandOver {
    Address kernel_address, tree, tree_size;
  };
  struct Outcome {
    Status status = EFI_SUCCESS;
    std::optional<HandOver> hand_over;
  };

  // Also puts the stub's variables back as a fresh load has them.
  Firmware();
  Firmware(const Firmware&) = delete;
  ~Firmware();

  static Firmware& current() { return *current_; }

  Outcome boot();

  // Equipment.

  void set_options(std::u16string_view options);
  Handle add_protocol(const Guid& guid, void* interface, Handle handle = nullptr);
  void set_table(const Guid& guid, void* table);

  Arena arena;
  EFI_SYSTEM_TABLE& system;
  EFI_LOADED_IMAGE_PROTOCOL image{};
  std::vector<EFI_MEMORY_DESCRIPTOR> memory;  // Allocations do not show in it.
  std::map<std::u16string, Variable> variables;
  uint32_t cpsr = 0x13, sctlr = 0xc5187d, hsctlr = 0x30c5187c, id_mmfr0 = 5;
  bool key_is_pressed = false;
  std::function<Status(const Guid&, const EFI_DEVICE_PATH*&, Handle&)> follow_path;

  // Trouble.

  // Makes the calls whose record starts with `prefix` fail: only the nth, or with 0 all of them.
  void fail(const std::string& prefix, Status status = EFI_DEVICE_ERROR, int nth = 0);

  // Runs before each call, with its record.
  std::function<void(const std::string&)> before_call;
  int stale_keys = 0;  // How many exits find that the map has changed.

  // The ledger.

  Texts calls_to(const std::string& prefix) const;
  Texts held() const;
  void* table(const Guid& guid) const;
  Buffer table_block(const Guid& guid) const;
  bool holds_pages(Address start, uint32_t size) const;

  Texts calls;          // Each a name, and the arguments that matter in hexadecimal.
  std::string console;  // Without carriage returns; ASCII only.
  std::vector<std::u16string> console_pieces;
  std::map<const void*, Block> pool;
  std::vector<Buffer> freed_blocks;
  std::vector<EFI_MEMORY_DESCRIPTOR> virtual_map;
  int open_files = 0;
  bool has_exited = false;
  bool guard_slot_is_set = false;

  // For the devices.

  // Records a call, and gives the failure that was ordered for it, if any.
  Status enter(const std::string& record);
  void* allocate(MemoryType type, size_t size);

  static constexpr Uintn descriptor_size = 48;

 private:
  friend struct Services;
  struct Failure {
    std::string prefix;
    Status status;
    int nth;
  };

  static inline Firmware* current_;
  EFI_BOOT_SERVICES boot_services_{};
  EFI_RUNTIME_SERVICES runtime_services_{};
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL output_{};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL input_{};
  std::vector<std::tuple<Handle, Guid, void*>> protocols_;
  std::vector<EFI_CONFIGURATION_TABLE> tables_;
  std::vector<Failure> failures_;
  std::map<uint64_t, uint64_t> pages_;  // Start and end.
  int open_events_ = 0;                 // Its address is the timer.
  Uintn map_key_ = 1;
};

inline Firmware& firmware() { return Firmware::current(); }

// How a service that can be made to fail begins.
#define ENTER(record) \
  if (const Status ordered = firmware().enter(record); failed(ordered)) return ordered

std::string narrow(std::u16string_view text);
