// The UEFI system table with its boot services, runtime services and console.
#pragma once

#include "uefi/firmware/base.h"

enum MemoryType : uint32_t {
  EfiLoaderData = 2,
  EfiConventionalMemory = 7,
  EfiACPIReclaimMemory = 9,
};

enum AllocateType : uint32_t { AllocateMaxAddress = 1, AllocateAddress = 2 };
enum LocateSearchType : uint32_t { ByProtocol = 2 };
enum TimerDelay : uint32_t { TimerRelative = 2 };

inline constexpr uint64_t EFI_MEMORY_XP = 0x4000;
inline constexpr uint64_t EFI_MEMORY_RO = 0x20000;
inline constexpr uint64_t EFI_MEMORY_HOT_PLUGGABLE = 0x100000;
inline constexpr uint64_t EFI_MEMORY_RUNTIME = uint64_t{1} << 63;

inline constexpr uint32_t EVT_TIMER = 0x80000000;
inline constexpr uint32_t EFI_VARIABLE_NON_VOLATILE = 1;

struct EFI_MEMORY_DESCRIPTOR {
  uint32_t Type;
  uint64_t PhysicalStart;
  uint64_t VirtualStart;
  uint64_t NumberOfPages;
  uint64_t Attribute;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8);

struct EFI_TABLE_HEADER {
  uint64_t Signature;
  uint32_t Revision, HeaderSize, CRC32, Reserved;
};

struct EFI_BOOT_SERVICES {
  EFI_TABLE_HEADER Hdr;
  Unused RaiseTPL, RestoreTPL;
  Status (*AllocatePages)(AllocateType, MemoryType, Uintn pages, uint64_t* address);
  Status (*FreePages)(uint64_t address, Uintn pages);
  Status (*GetMemoryMap)(Uintn* size, void* map, Uintn* key, Uintn* descriptor_size,
                         uint32_t* descriptor_version);
  Status (*AllocatePool)(MemoryType, Uintn size, void** block);
  Status (*FreePool)(void* block);
  Status (*CreateEvent)(uint32_t type, Uintn priority, void* notify, void* context, Event* event);
  Status (*SetTimer)(Event, TimerDelay, uint64_t ticks);
  Status (*WaitForEvent)(Uintn count, const Event* events, Uintn* index);
  Unused SignalEvent;
  Status (*CloseEvent)(Event);
  Unused CheckEvent;
  Unused InstallProtocolInterface, ReinstallProtocolInterface, UninstallProtocolInterface;
  Status (*HandleProtocol)(Handle, const Guid* protocol, void** interface);
  Unused Reserved, RegisterProtocolNotify;
  Status (*LocateHandle)(LocateSearchType, const Guid* protocol, void* key, Uintn* size,
                         Handle* handles);
  Status (*LocateDevicePath)(const Guid* protocol, const EFI_DEVICE_PATH** path, Handle* device);
  Status (*InstallConfigurationTable)(const Guid*, void* table);
  Unused LoadImage, StartImage, Exit, UnloadImage;
  Status (*ExitBootServices)(Handle image, Uintn map_key);
  Unused GetNextMonotonicCount;
  Status (*Stall)(Uintn microseconds);
  Unused SetWatchdogTimer, ConnectController;
  Status (*DisconnectController)(Handle controller, Handle driver, Handle child);
  Unused OpenProtocol, CloseProtocol, OpenProtocolInformation;
  Unused ProtocolsPerHandle, LocateHandleBuffer;
  Status (*LocateProtocol)(const Guid* protocol, void* registration, void** interface);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, CreateEvent) == 52);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, SetTimer) == 56);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, WaitForEvent) == 60);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, CloseEvent) == 68);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, HandleProtocol) == 88);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, ExitBootServices) == 128);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, Stall) == 136);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, DisconnectController) == 148);
ASSERT_ARM_LAYOUT(offsetof(EFI_BOOT_SERVICES, LocateProtocol) == 172);

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;
  Unused GetTime, SetTime, GetWakeupTime, SetWakeupTime;
  Status (*SetVirtualAddressMap)(Uintn size, Uintn descriptor_size, uint32_t descriptor_version,
                                 void* map);
  Unused ConvertPointer;
  Status (*GetVariable)(const char16_t* name, const Guid* vendor, uint32_t* attributes, Uintn* size,
                        void* data);
  Unused GetNextVariableName;
  Status (*SetVariable)(const char16_t* name, const Guid* vendor, uint32_t attributes, Uintn size,
                        const void* data);
};
ASSERT_ARM_LAYOUT(offsetof(EFI_RUNTIME_SERVICES, SetVariable) == 56);

struct EFI_INPUT_KEY {
  uint16_t ScanCode;
  char16_t UnicodeChar;
};

struct EFI_SIMPLE_TEXT_INPUT_PROTOCOL {
  Unused Reset;
  Status (*ReadKeyStroke)(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY*);
  Event WaitForKey;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, ReadKeyStroke) == 4);
ASSERT_ARM_LAYOUT(offsetof(EFI_SIMPLE_TEXT_INPUT_PROTOCOL, WaitForKey) == 8);

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL {
  Unused Reset;
  Status (*OutputString)(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t*);
};

struct EFI_CONFIGURATION_TABLE {
  Guid VendorGuid;
  void* VendorTable;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_CONFIGURATION_TABLE) == 20);

inline constexpr uint64_t EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249;

struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  Unused FirmwareVendor;
  uint32_t FirmwareRevision;
  Unused ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL* ConIn;
  Unused ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL* ConOut;
  Unused StandardErrorHandle, StdErr;
  EFI_RUNTIME_SERVICES* RuntimeServices;
  EFI_BOOT_SERVICES* BootServices;
  Uintn NumberOfTableEntries;
  EFI_CONFIGURATION_TABLE* ConfigurationTable;
};
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, ConIn) == 36);
ASSERT_ARM_LAYOUT(offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 68);

// Two of the firmware's configuration tables.

constexpr Guid EFI_DTB_TABLE_GUID = "b1b621d5-f19c-41a5-830b-d9152c69aae0"_guid;

constexpr Guid EFI_RT_PROPERTIES_TABLE_GUID = "eb66918a-7eef-402a-842e-931d21c38ae9"_guid;
inline constexpr uint32_t EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;

struct EFI_RT_PROPERTIES_TABLE {
  uint16_t Version;
  uint16_t Length;
  uint32_t RuntimeServicesSupported;
};
