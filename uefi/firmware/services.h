// The way to the firmware, and typed forms of the calls that would otherwise need a cast.
#pragma once

#include "uefi/firmware/system_table.h"

// Set once, by the entry.
extern EFI_SYSTEM_TABLE* system_table;

EFI_BOOT_SERVICES& boot_services();
EFI_RUNTIME_SERVICES& runtime_services();

template <typename Protocol>
Status handle_protocol(Handle handle, Protocol*& interface) {
  return boot_services().HandleProtocol(handle, &Protocol::guid,
                                        reinterpret_cast<void**>(&interface));
}

template <typename Protocol>
Status locate_protocol(Protocol*& interface) {
  return boot_services().LocateProtocol(&Protocol::guid, nullptr,
                                        reinterpret_cast<void**>(&interface));
}

// Finds the protocol on the device that `path` leads through, and leaves `path` at the rest.
template <typename Protocol>
Status protocol_on_path(const EFI_DEVICE_PATH*& path, Protocol*& interface) {
  Handle device = nullptr;
  const Status status = boot_services().LocateDevicePath(&Protocol::guid, &path, &device);
  return failed(status) ? status : handle_protocol(device, interface);
}

// `size` counts bytes. With no buffer, EFI_BUFFER_TOO_SMALL says that there are handles.
template <typename Protocol>
Status locate_handles(Uintn& size, Handle* buffer = nullptr) {
  return boot_services().LocateHandle(ByProtocol, &Protocol::guid, nullptr, &size, buffer);
}

Status install_table(const Guid& guid, void* table);
void remove_table(const Guid& guid);

// The first configuration table under that GUID, or null.
void* find_config_table(const Guid& guid);
