// What can be plugged into the simulated firmware. Each installs itself in the current one.
#pragma once

#include <list>

#include "tests/support/firmware.h"
#include "uefi/firmware/file_protocols.h"
#include "uefi/firmware/graphics_protocol.h"
#include "uefi/firmware/measurement_protocols.h"

struct Display : EFI_GRAPHICS_OUTPUT_PROTOCOL {
  explicit Display(std::vector<ModeInfo> all, uint32_t current = 0, bool is_console = false);

  std::vector<ModeInfo> modes;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE state;
};

ModeInfo mode_info(uint32_t width, uint32_t height, int format, EFI_PIXEL_BITMASK masks = {});

// Delivers at most 3000 bytes to a Read.
struct Volume : EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  struct File : EFI_FILE_PROTOCOL {
    Volume* volume;
    Bytes unread;
    bool is_open = true;
  };

  // The first volume is the image's own.
  explicit Volume(std::map<std::string, Buffer> contents);

  std::map<std::string, Buffer> files;
  std::optional<uint64_t> claimed_size;
  std::list<File> handles;
};

// Turns each name that starts with "disk:" into a path to `volume`, which ends in a file-path node
// with the rest of the name, or else in `last_node`. Other names give null.
struct PathParser : EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL {
  explicit PathParser(Volume& volume);

  Buffer last_node;
};

struct InitrdDevice : EFI_LOAD_FILE2_PROTOCOL {
  explicit InitrdDevice(Buffer contents);

  Buffer initrd;
  Uintn excess = 0;  // How much more room it asks for than it fills.
};

struct Generator : EFI_RNG_PROTOCOL {
  static constexpr uint8_t filler = 0x5e;
  Generator();
};

// As an earlier stage of the boot would.
void leave_seed_table(const Buffer& seed);

// A TPM, or with that GUID a confidential guest, which maps PCR n to register n + 100.
struct Measurer : EFI_CC_MEASUREMENT_PROTOCOL {
  explicit Measurer(const Guid& service = EFI_TCG2_PROTOCOL_GUID);

  void set_log(uint32_t format, const std::vector<Buffer>& events);

  std::map<uint32_t, std::pair<uint64_t, uint64_t>> logs;  // Start and last entry, by format.
  std::vector<Buffer> records, measured;
};

// Events of a crypto-agile log with the algorithms 4 (20 bytes) and 11 (32 bytes).
Buffer spec_id_event();
Buffer agile_event(const std::string& data, uint16_t second_algorithm = 11);

struct PciDevice : EFI_PCI_IO_PROTOCOL {
  PciDevice(std::string label, Uintn bus_number, uint16_t device_class, uint16_t command);

  std::string name;  // Its address is the handle.
  Uintn bus;
  std::map<uint32_t, uint16_t> words;
};

struct MemoryAttributes : EFI_MEMORY_ATTRIBUTE_PROTOCOL {
  explicit MemoryAttributes(uint64_t found);

  uint64_t attributes;
};
