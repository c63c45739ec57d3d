// The options that the stub takes for itself from a command line, into uefi/settings.h.
#pragma once

#include "uefi/firmware/base.h"

// In bytes, without the NUL.
inline constexpr uint32_t longest_cmdline = 1023;

// Ignores what it does not know, and a null line. Fails only for lack of memory.
Status parse_stub_options(const char* line);

// efi_option_byte with its lowest bit inverted.
int query_efi_option_byte();
