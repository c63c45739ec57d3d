#include "uefi/event_log.h"

#include <algorithm>
#include <optional>

#include "uefi/firmware/owned.h"
#include "uefi/kernel_tables.h"
#include "uefi/log.h"

namespace {

using Algorithm = TCG_EfiSpecIdEventAlgorithmSize;
using Algorithms = std::span<const Algorithm>;

// What the first event of a crypto-agile log lists; none if it is no Spec ID event.
Algorithms algorithms_of(const TCG_PCR_EVENT* first) {
  static constexpr decltype(TCG_PCR_EVENT::Digest) no_digest = {};
  static constexpr decltype(TCG_EfiSpecIdEvent::signature) signature = {"Spec ID Event03"};

  const auto* spec_id = reinterpret_cast<const TCG_EfiSpecIdEvent*>(bytes_after(first));
  if (first->PCRIndex != 0 || first->EventType != EV_NO_ACTION || first->Digest != no_digest ||
      spec_id->signature != signature) {
    return {};
  }
  return {reinterpret_cast<const Algorithm*>(bytes_after(spec_id)), spec_id->numberOfAlgorithms};
}

// 0 for an event that cannot be sized, and for the blank that ends a log.
uint64_t agile_event_size(const uint8_t* start, const TCG_PCR_EVENT* first) {
  const auto* event = reinterpret_cast<const TCG_PCR_EVENT2*>(start);
  const Algorithms algorithms = algorithms_of(first);
  if (algorithms.empty() || algorithms.size() != event->DigestCount) return 0;

  size_t offset = sizeof *event;
  for (uint32_t digest = 0; digest < event->DigestCount; ++digest) {
    const auto id = load_little_endian<uint16_t>(start + offset);
    const auto listed = std::ranges::find_if(
        algorithms, [id](const Algorithm& algorithm) { return algorithm.algorithmId == id; });
    if (listed == algorithms.end()) return 0;
    offset += sizeof id + listed->digestSize;
  }

  const auto data_size = load_little_endian<uint32_t>(start + offset);
  if (event->EventType == 0 && data_size == 0) return 0;
  return uint64_t{offset} + sizeof data_size + data_size;
}

const TCG_PCR_EVENT* event_at(uint64_t address) {
  return pointer_to<const TCG_PCR_EVENT>(static_cast<Address>(address));
}

// None if the log's size makes no sense, or no table could hold it.
std::optional<uint32_t> size_of_log(uint8_t version, log_extent log) {
  constexpr uint32_t largest = UINT32_MAX - sizeof(event_log_table) - event_log_padding;
  if (log.last_entry == 0) return 0;
  if (log.last_entry < log.start || log.last_entry - log.start > largest) return std::nullopt;

  const TCG_PCR_EVENT* const last = event_at(log.last_entry);
  const uint64_t last_size =
      version == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2
          ? agile_event_size(reinterpret_cast<const uint8_t*>(last), event_at(log.start))
          : uint64_t{sizeof *last} + last->EventSize;
  const uint64_t size = log.last_entry - log.start + last_size;
  if (size > largest) return std::nullopt;
  return static_cast<uint32_t>(size);
}

// As far as the events can be sized; none if that passes 32 bits.
std::optional<uint32_t> size_of_final_events(const EFI_TCG2_FINAL_EVENTS_TABLE* table,
                                             const TCG_PCR_EVENT* first) {
  uint32_t total = 0;
  for (auto left = table ? static_cast<int32_t>(table->NumberOfEvents) : 0; left > 0; --left) {
    const uint64_t size = agile_event_size(bytes_after(table) + total, first);
    if (size == 0) break;
    if (size > UINT32_MAX - total) return std::nullopt;
    total += static_cast<uint32_t>(size);
  }
  return total;
}

// False if the service has no log of that format. A truncated log serves as well as any.
bool get_log(MeasurementProtocol& service, uint32_t format, log_extent& log) {
  uint8_t truncated = 0;
  return !failed(service.GetEventLog(&service, format, &log.start, &log.last_entry, &truncated)) &&
         log.start != 0;
}

// False if the service has no crypto-agile log.
bool copy_agile_log(MeasurementProtocol& service, const Guid& final_events_guid) {
  log_extent log;
  if (!get_log(service, EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log)) return false;
  copy_event_log_table(
      EFI_TCG2_EVENT_LOG_FORMAT_TCG_2, log,
      static_cast<const EFI_TCG2_FINAL_EVENTS_TABLE*>(find_config_table(final_events_guid)));
  return true;
}

}  // namespace

void retrieve_event_log() {
  EFI_TCG2_PROTOCOL* tpm = nullptr;
  if (failed(locate_protocol(tpm))) {
    EFI_CC_MEASUREMENT_PROTOCOL* cc = nullptr;
    if (!failed(locate_protocol(cc))) copy_agile_log(*cc, EFI_CC_FINAL_EVENTS_TABLE_GUID);
    return;
  }

  if (copy_agile_log(*tpm, EFI_TCG2_FINAL_EVENTS_TABLE_GUID)) return;
  if (log_extent log; get_log(*tpm, EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log)) {
    copy_event_log_table(EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2, log, nullptr);
  }
}

void copy_event_log_table(uint8_t version, log_extent log,
                          const EFI_TCG2_FINAL_EVENTS_TABLE* final_events) {
  const std::optional<uint32_t> log_size = size_of_log(version, log);
  if (!log_size) return;

  PoolBlock<event_log_table> table;
  const uint32_t block_size = sizeof(event_log_table) + *log_size + event_log_padding;
  if (failed(table.allocate(EfiACPIReclaimMemory, block_size))) {
    stub_log(LEVEL_ERROR "ERROR: Unable to allocate memory for event log\n");
    return;
  }

  const std::optional<uint32_t> final_size =
      size_of_final_events(final_events, event_at(log.start));
  if (!final_size) return;

  *table = {.log_size = *log_size, .final_events_size = *final_size, .version = version};
  memcpy(bytes_after(table.get()), event_at(log.start), *log_size);
  memset(bytes_after(table.get()) + *log_size, 0, event_log_padding);
  table.publish(QELTA_EVENT_LOG_TABLE_GUID);
}
