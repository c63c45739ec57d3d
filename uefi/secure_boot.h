// Whether UEFI Secure Boot is in force.
#pragma once

#include "uefi/firmware/base.h"

// Fixes the vendors of the variables that are read and the three possible answers, none of which
// is 0.
constexpr Guid EFI_GLOBAL_VARIABLE = "8be4df61-93ca-11d2-aa0d-00e098032b8c"_guid;
constexpr Guid MOK_VARIABLE_GUID = "605dab50-e046-4300-abb6-3dd810dd8b23"_guid;

enum SecureBootMode : uint32_t {
  SECURE_BOOT_UNDETERMINED = 1,
  SECURE_BOOT_DISABLED = 2,
  SECURE_BOOT_ENABLED = 3,
};

SecureBootMode query_secure_boot_mode();
