/*
 * Reads one-byte firmware variables and reduces them to one of three modes. Enabled needs a
 * non-zero SecureBoot, no setup mode and no override by the owner. A missing SecureBoot means
 * disabled, while another failure to read it means undetermined.
 */
#include "uefi/secure_boot.h"

#include "uefi/firmware/services.h"
#include "uefi/log.h"

namespace {

Status read_byte_variable(const char16_t* name, const Guid& vendor, uint8_t& value,
                          uint32_t* attributes = nullptr) {
  // A variable larger than one byte does not fit, so reading it fails.
  Uintn size = sizeof value;
  return runtime_services().GetVariable(name, &vendor, attributes, &size, &value);
}

bool is_in_setup_mode() {
  uint8_t value = 0;
  return !failed(read_byte_variable(u"SetupMode", EFI_GLOBAL_VARIABLE, value)) && value == 1;
}

// Only a volatile variable counts: a running system could have written any other.
bool owner_disabled_validation() {
  uint8_t value = 0;
  uint32_t attributes = 0;
  // If the variable cannot be read, validation counts as still in force.
  return !failed(read_byte_variable(u"MokSBStateRT", MOK_VARIABLE_GUID, value, &attributes)) &&
         (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 && value == 1;
}

}  // namespace

SecureBootMode query_secure_boot_mode() {
  uint8_t secure_boot = 0;
  const Status status = read_byte_variable(u"SecureBoot", EFI_GLOBAL_VARIABLE, secure_boot);
  if (status == EFI_NOT_FOUND) return SECURE_BOOT_DISABLED;
  if (failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
    return SECURE_BOOT_UNDETERMINED;
  }

  if (is_in_setup_mode() || secure_boot == 0 || owner_disabled_validation()) {
    return SECURE_BOOT_DISABLED;
  }
  stub_log(LEVEL_INFO "UEFI Secure Boot is enabled.\n");
  return SECURE_BOOT_ENABLED;
}
