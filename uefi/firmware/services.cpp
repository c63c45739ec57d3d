#include "uefi/firmware/services.h"

#include <span>

EFI_SYSTEM_TABLE* system_table;

EFI_BOOT_SERVICES& boot_services() { return *system_table->BootServices; }

EFI_RUNTIME_SERVICES& runtime_services() { return *system_table->RuntimeServices; }

Status install_table(const Guid& guid, void* table) {
  return boot_services().InstallConfigurationTable(&guid, table);
}

void remove_table(const Guid& guid) { install_table(guid, nullptr); }

void* find_config_table(const Guid& guid) {
  for (const EFI_CONFIGURATION_TABLE& entry :
       std::span(system_table->ConfigurationTable, system_table->NumberOfTableEntries)) {
    if (entry.VendorGuid == guid) return entry.VendorTable;
  }
  return nullptr;
}
