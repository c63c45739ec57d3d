/*
 * Extends a measurement register with a hash of the caller's bytes and logs a tagged event that
 * says what they were. measure_tagged_data picks the tag by event, looks for a TPM first and for a
 * confidential guest's service only without one, and passes either to extend. That builds the log
 * record in pool memory, which is freed on return.
 */
#include "uefi/measure.h"

#include <algorithm>

#include "include/bytes.h"
#include "uefi/firmware/measurement_protocols.h"
#include "uefi/firmware/owned.h"
#include "uefi/log.h"

namespace {

// A description may have at most 51 characters, so that its NUL fits too.
constexpr size_t longest_tag_data = 52;

struct event_tag {
  uint32_t pcr;
  uint32_t id;
  uint32_t data_length;
  std::array<char, longest_tag_data> data;
};

// The data is the description with its NUL.
consteval event_tag make_tag(uint32_t id, std::string_view description) {
  constexpr uint32_t kernel_inputs_pcr = 9;
  event_tag tag = {kernel_inputs_pcr, id, static_cast<uint32_t>(description.size() + 1), {}};
  std::ranges::copy(description, tag.data.begin());
  return tag;
}

// By MeasuredEvent.
constexpr std::array event_tag_table = {
    make_tag(0x8f3b22ec, "Qelta initrd"),
    make_tag(0x8f3b22ed, "LOADED_IMAGE::LoadOptions"),
};

// The tag's data follows.
struct [[gnu::packed]] tagged_event {
  EFI_TCG2_EVENT event;
  TCG_PCClientTaggedEvent tag;
};
// 18 bytes of event and 8 of tag, with no padding, so the data begins right behind them.
ASSERT_ARM_LAYOUT(sizeof(tagged_event) == 26);

Status extend(MeasurementProtocol& service, uint32_t index, const event_tag& tag, Address address,
              uint32_t size) {
  // For the initrd 26 + 13 = 39 bytes, its 12 characters and the NUL included.
  const uint32_t record_size = sizeof(tagged_event) + tag.data_length;
  PoolBlock<tagged_event> record;
  if (Status status = record.allocate(EfiLoaderData, record_size); failed(status)) return status;

  *record = {.event = {.Size = record_size,
                       .Header = {.HeaderSize = sizeof(EFI_TCG2_EVENT_HEADER),
                                  .HeaderVersion = EFI_TCG2_EVENT_HEADER_VERSION,
                                  .PCRIndex = index,
                                  .EventType = EV_EVENT_TAG}},
             .tag = {.taggedEventID = tag.id, .taggedEventDataSize = tag.data_length}};
  memcpy(bytes_after(record.get()), tag.data.data(), tag.data_length);
  // The hash covers the caller's bytes; the record only goes into the log.
  return service.HashLogExtendEvent(&service, 0, address, size, &record->event);
}

// Judged by the interface that comes back, not by the status.
template <typename Protocol>
Protocol* find_protocol() {
  Protocol* protocol = nullptr;
  locate_protocol(protocol);
  return protocol;
}

}  // namespace

Status measure_tagged_data(Address address, uint32_t size, MeasuredEvent event) {
  const event_tag& tag = event_tag_table[event];
  Status status = EFI_SUCCESS;
  if (auto* tpm = find_protocol<EFI_TCG2_PROTOCOL>()) {
    status = extend(*tpm, tag.pcr, tag, address, size);
  } else if (auto* cc = find_protocol<EFI_CC_MEASUREMENT_PROTOCOL>()) {
    uint32_t index = 0;
    // A guest's registers are numbered differently from PCRs, so PCR 9 has to be translated first.
    status = cc->MapPcrToMrIndex(cc, tag.pcr, &index);
    if (!failed(status)) status = extend(*cc, index, tag, address, size);
  } else {
    return EFI_UNSUPPORTED;
  }

  if (failed(status)) {
    stub_log(LEVEL_WARNING "WARNING: Failed to measure data for event %d: 0x%lx\n", event, status);
  }
  return status;
}
