// What the command line asks of the stub. The options write these; the later steps read them.
#pragma once

#include <cstdint>

// A message is shown if its level is below log_level.
inline constexpr int quiet_log_level = 4;
inline constexpr int initial_log_level = 7;
inline constexpr int debug_log_level = 10;
extern int log_level;

extern bool noinitrd_flag;
extern bool novamap_flag;  // Also set if the firmware cannot take a virtual map.
extern bool disable_pci_dma_flag;

// Accepted, and without effect on the boot.
extern bool nokaslr_flag;
extern bool nochunk_flag;
extern uint8_t efi_option_byte;

enum class RequestKind : uint32_t { none, mode_number, resolution, automatic, list };

inline constexpr int32_t any_pixel_format = -1;
inline constexpr uint8_t any_depth = 0;

struct mode_request {
  RequestKind kind;
  uint32_t mode_or_width;
  // For a resolution only.
  uint32_t height;
  int32_t pixel_format;
  uint8_t depth;
};

extern mode_request graphics_request;
