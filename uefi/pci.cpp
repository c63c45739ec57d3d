/*
 * Finds the handles that have the PCI I/O protocol and goes over them twice, first to disconnect
 * drivers and then to clear the bus master bit of bridges. The helpers turn a failed lookup or
 * configuration read into null or nullopt, and such a device is left as it is. Errors are logged
 * at most; the caller is told of none.
 */
#include "uefi/pci.h"

#include <optional>
#include <span>

#include "uefi/firmware/owned.h"
#include "uefi/firmware/protocols.h"
#include "uefi/log.h"

namespace {

using Device = EFI_PCI_IO_PROTOCOL;

// Words of the configuration space.
constexpr uint32_t command_offset = 0x04;
constexpr uint16_t command_bus_master = 1 << 2;
// The word here has the subclass in its low byte and the base class in its high one, so 0x0604 is
// base class 6, subclass 4.
constexpr uint32_t class_offset = 0x0a;
constexpr uint16_t class_vga_display = 0x0300;
constexpr uint16_t class_pci_bridge = 0x0604;

Device* device_of(Handle handle) {
  Device* device = nullptr;
  return failed(handle_protocol(handle, device)) ? nullptr : device;
}

std::optional<uint16_t> read_word(Device& device, uint32_t offset) {
  uint16_t word = 0;
  if (failed(device.Pci.Read(&device, EfiPciIoWidthUint16, offset, 1, &word))) return std::nullopt;
  return word;
}

bool is_behind_bridge(Device& device) {
  Uintn segment = 0;
  Uintn bus = 0;
  Uintn slot = 0;
  Uintn function = 0;
  // Bus 0 is taken as the root; a device whose location cannot be read counts as not behind a
  // bridge.
  return !failed(device.GetLocation(&device, &segment, &bus, &slot, &function)) && bus != 0;
}

// A display keeps its driver: the frame buffer is to outlive the firmware.
void disconnect_if_behind_bridge(Handle handle) {
  Device* const device = device_of(handle);
  if (!device || !is_behind_bridge(*device)) return;

  const std::optional<uint16_t> device_class = read_word(*device, class_offset);
  if (device_class && *device_class != class_vga_display) {
    boot_services().DisconnectController(handle, nullptr, nullptr);
  }
}

void stop_if_bridge(Handle handle) {
  Device* const device = device_of(handle);
  // An empty optional is unequal to any class, so an unreadable device returns here too.
  if (!device || read_word(*device, class_offset) != class_pci_bridge) return;

  // A failed read gives 0, which looks like a bit already clear, so nothing is written.
  uint16_t command = read_word(*device, command_offset).value_or(0);
  if ((command & command_bus_master) == 0) return;
  // The bit is known to be set, so this clears it and keeps the rest: 0x0007 becomes 0x0003.
  command ^= command_bus_master;
  if (failed(device->Pci.Write(device, EfiPciIoWidthUint16, command_offset, 1, &command))) {
    stub_log(LEVEL_ERROR "ERROR: Failed to disable PCI busmastering\n");
  }
}

void report_no_handles() { stub_log(LEVEL_ERROR "ERROR: Failed to locate PCI I/O handles'\n"); }

}  // namespace

void stop_bridge_bus_mastering() {
  Uintn size = 0;
  const Status probed = locate_handles<Device>(size);
  if (probed == EFI_SUCCESS || probed == EFI_NOT_FOUND) return;
  if (probed != EFI_BUFFER_TOO_SMALL) return report_no_handles();

  PoolBlock<Handle> buffer;
  if (failed(buffer.allocate(EfiLoaderData, size))) {
    stub_log(LEVEL_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
    return;
  }
  if (failed(locate_handles<Device>(size, buffer.get()))) return report_no_handles();

  // Two passes, because a driver may need DMA to shut its device down.
  const std::span handles(buffer.get(), size / sizeof(Handle));
  for (Handle handle : handles) disconnect_if_behind_bridge(handle);
  for (Handle handle : handles) stop_if_bridge(handle);
}
