// The simulated firmware and the probe share the product's declarations, and would share a mistake
// in them. What no real firmware of the boot tests would object to is written out again here.

#include "tests/unit/stub_test.h"
#include "uefi/kernel_tables.h"
#include "uefi/secure_boot.h"

namespace {

// From the bytes, as a kernel or a firmware sees them.
std::string text_of(const Guid& guid) {
  std::string text;
  for (const size_t offset : {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15}) {
    text += hex(0x100 | bytes_of(guid)[offset]).substr(1);
  }
  for (const size_t position : {8, 13, 18, 23}) text.insert(position, "-");
  return text;
}

TEST(Declarations, GuidsAreThoseThatKernelsAndFirmwareKnow) {
  const std::pair<Guid, std::string> cases[] = {
      {QELTA_BOOT_MEMMAP_TABLE_GUID, "800f683f-d08b-423a-a293-965c3c6fe2b4"},
      {QELTA_CPU_STATE_TABLE_GUID, "ef79e4aa-3c3d-4989-b902-07a943e550d2"},
      {QELTA_EVENT_LOG_TABLE_GUID, "b7799cb0-eca2-4943-9667-1fae07b747fa"},
      {QELTA_EFI_INITRD_MEDIA_GUID, "5568e427-68fc-4f3d-ac74-ca555231cc68"},
      {QELTA_MEMRESERVE_TABLE_GUID, "888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2"},
      {QELTA_SCREEN_INFO_TABLE_GUID, "e03fc20a-85dc-406e-b90e-4ab502371d95"},
      {QELTA_SEED_TABLE_GUID, "1ce1e5bc-7ceb-42f2-81e5-8aadf180f57b"},
      {EFI_CC_FINAL_EVENTS_TABLE_GUID, "dd4a4648-2de7-4665-964d-21d9ef5fb446"},
      {EFI_CC_MEASUREMENT_PROTOCOL_GUID, "96751a3d-72f4-41a6-a794-ed5d0e67ae6b"},
      {EFI_CONSOLE_OUT_DEVICE_GUID, "d3b36f2c-d551-11d4-9a46-0090273fc14d"},
      {EFI_MEMORY_ATTRIBUTE_PROTOCOL_GUID, "f4560cf6-40ec-4b4a-a192-bf1d57d0b189"},
      {EFI_RNG_ALGORITHM_RAW, "e43176d7-b6e8-4827-b784-7ffdc4b68561"},
      {EFI_RT_PROPERTIES_TABLE_GUID, "eb66918a-7eef-402a-842e-931d21c38ae9"},
      {MOK_VARIABLE_GUID, "605dab50-e046-4300-abb6-3dd810dd8b23"}};
  for (const auto& [guid, text] : cases) EXPECT_EQ(text_of(guid), text);
}

TEST(Declarations, StatusesHaveTheFirmwaresNumbers) {
  const std::pair<Status, uint32_t> cases[] = {
      {EFI_LOAD_ERROR, 0x80000001},  {EFI_INVALID_PARAMETER, 0x80000002},
      {EFI_UNSUPPORTED, 0x80000003}, {EFI_BUFFER_TOO_SMALL, 0x80000005},
      {EFI_NOT_READY, 0x80000006},   {EFI_OUT_OF_RESOURCES, 0x80000009},
      {EFI_NOT_FOUND, 0x8000000e},   {EFI_TIMEOUT, 0x80000012}};
  for (const auto& [status, number] : cases) EXPECT_EQ(status, number);
}

}  // namespace
