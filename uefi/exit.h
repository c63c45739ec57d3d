// The exit from boot services. The firmware takes it only with the key of its current memory map,
// so between reading the map and the exit nothing may call the firmware.
#pragma once

#include "uefi/runtime_map.h"

struct exit_boot_context {
  struct boot_memmap* boot_memmap = nullptr;  // The final map.
  virtual_map runtime_map;
  uint32_t runtime_count = 0;
  void* new_fdt = nullptr;
};

// Runs in that window, once for each attempt.
using ExitCallback = Status (*)(boot_memmap& map, exit_boot_context& context);

// Assigns the virtual addresses, and tells the device tree where the map is.
Status exit_boot_callback(boot_memmap& map, exit_boot_context& context);

// Installs the final memory map as a table and exits, with one retry if the map has changed.
Status leave_boot_services(Handle image_handle, exit_boot_context& context, ExitCallback callback);
