// The two measured-boot services, a TPM's (TCG2) and a confidential guest's (CC), and the records
// of their event logs. The records are packed and may lie at any address.
#pragma once

#include "uefi/firmware/base.h"

inline constexpr uint32_t EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1;
inline constexpr uint32_t EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2;  // crypto-agile

inline constexpr uint32_t EV_NO_ACTION = 3;
inline constexpr uint32_t EV_EVENT_TAG = 6;

inline constexpr uint16_t EFI_TCG2_EVENT_HEADER_VERSION = 1;

struct [[gnu::packed]] EFI_TCG2_EVENT_HEADER {
  uint32_t HeaderSize;
  uint16_t HeaderVersion;
  uint32_t PCRIndex;  // For CC, the index of a measurement register.
  uint32_t EventType;
};
ASSERT_ARM_LAYOUT(sizeof(EFI_TCG2_EVENT_HEADER) == 14);

// The event's data follows. EFI_CC_EVENT has the same layout.
struct [[gnu::packed]] EFI_TCG2_EVENT {
  uint32_t Size;
  EFI_TCG2_EVENT_HEADER Header;
};

// The tagged data follows.
struct [[gnu::packed]] TCG_PCClientTaggedEvent {
  uint32_t taggedEventID;
  uint32_t taggedEventDataSize;
};

inline constexpr size_t SHA1_DIGEST_SIZE = 20;

// An event of a TCG 1.2 log, and the first of a crypto-agile one. The event's data follows.
struct [[gnu::packed]] TCG_PCR_EVENT {
  uint32_t PCRIndex;
  uint32_t EventType;
  std::array<uint8_t, SHA1_DIGEST_SIZE> Digest;
  uint32_t EventSize;
};
ASSERT_ARM_LAYOUT(sizeof(TCG_PCR_EVENT) == 32);

// The data of that first event. The digest size of each algorithm follows.
struct [[gnu::packed]] TCG_EfiSpecIdEvent {
  std::array<char, 16> signature;
  uint32_t platformClass;
  uint8_t specVersionMinor, specVersionMajor, specErrata, uintnSize;
  uint32_t numberOfAlgorithms;
};
ASSERT_ARM_LAYOUT(sizeof(TCG_EfiSpecIdEvent) == 28);

struct [[gnu::packed]] TCG_EfiSpecIdEventAlgorithmSize {
  uint16_t algorithmId;
  uint16_t digestSize;
};

// A crypto-agile event. There follow its digests, each behind a 16-bit algorithm id, then a 32-bit
// EventSize and the event's data.
struct [[gnu::packed]] TCG_PCR_EVENT2 {
  uint32_t PCRIndex;
  uint32_t EventType;
  uint32_t DigestCount;
};

constexpr Guid EFI_TCG2_FINAL_EVENTS_TABLE_GUID = "1e2ed096-30e2-4254-bd89-863bbef82325"_guid;
constexpr Guid EFI_CC_FINAL_EVENTS_TABLE_GUID = "dd4a4648-2de7-4665-964d-21d9ef5fb446"_guid;

// Crypto-agile events follow. The CC table has the same layout.
struct [[gnu::packed]] EFI_TCG2_FINAL_EVENTS_TABLE {
  uint64_t Version;
  uint64_t NumberOfEvents;
};

// What the two services have in common, which is how both begin.
struct MeasurementProtocol {
  Unused GetCapability;
  Status (*GetEventLog)(MeasurementProtocol*, uint32_t format, uint64_t* location,
                        uint64_t* last_entry, uint8_t* truncated);
  Status (*HashLogExtendEvent)(MeasurementProtocol*, uint64_t flags, uint64_t address,
                               uint64_t size, EFI_TCG2_EVENT* event);
};

constexpr Guid EFI_TCG2_PROTOCOL_GUID = "607f766c-7455-42be-930b-e4d76db2720f"_guid;

struct EFI_TCG2_PROTOCOL : MeasurementProtocol {
  static constexpr const Guid& guid = EFI_TCG2_PROTOCOL_GUID;
};

constexpr Guid EFI_CC_MEASUREMENT_PROTOCOL_GUID = "96751a3d-72f4-41a6-a794-ed5d0e67ae6b"_guid;

struct EFI_CC_MEASUREMENT_PROTOCOL : MeasurementProtocol {
  static constexpr const Guid& guid = EFI_CC_MEASUREMENT_PROTOCOL_GUID;

  Status (*MapPcrToMrIndex)(EFI_CC_MEASUREMENT_PROTOCOL*, uint32_t pcr, uint32_t* index);
};
ASSERT_ARM_LAYOUT(sizeof(EFI_CC_MEASUREMENT_PROTOCOL) == 16);
