// Measurements, and the copy of the event log.

#include "uefi/measure.h"

#include "tests/unit/stub_test.h"
#include "uefi/event_log.h"
#include "uefi/kernel_tables.h"

namespace {

TEST(Measure, UsesTheTpmOrElseTheConfidentialGuestsRegisters) {
  Firmware firmware;
  const Address data = address_of(firmware.arena.copy_of(noise(5)));
  EXPECT_EQ(measure_tagged_data(data, 5, MEASURE_INITRD), EFI_UNSUPPORTED);

  Measurer cc(EFI_CC_MEASUREMENT_PROTOCOL_GUID);
  EXPECT_EQ(measure_tagged_data(data, 5, MEASURE_INITRD), EFI_SUCCESS);
  // The sizes add up: 4 + 14 + 8 + 13 = 39, where 14 is the inner header and 13 the text with its
  // NUL. The register index 109 stands where the TPM record below has PCR 9.
  EXPECT_THAT(cc.records,
              ElementsAre(packed(39, 14, uint16_t{1}, 109, 6, 0x8f3b22ec, 13, "Qelta initrd")));
  EXPECT_THAT(cc.measured, ElementsAre(noise(5)));

  // From here on both services are present, and the record must go to the TPM.
  Measurer tpm;
  EXPECT_EQ(measure_tagged_data(data, 5, MEASURE_LOAD_OPTIONS), EFI_SUCCESS);
  EXPECT_THAT(tpm.records, ElementsAre(packed(52, 14, uint16_t{1}, 9, 6, 0x8f3b22ed, 26,
                                              "LOADED_IMAGE::LoadOptions")));
  EXPECT_EQ(firmware.console, "");
}

TEST(Measure, WarnsOfEachFailure) {
  // These are the three steps in order: map the register, allocate the record, submit it. The
  // status of the failing step is returned, and a record that was allocated is freed.
  for (const char* failing : {"MapPcrToMrIndex", "AllocatePool", "HashLogExtendEvent"}) {
    Firmware firmware;
    Measurer cc(EFI_CC_MEASUREMENT_PROTOCOL_GUID);
    firmware.fail(failing);
    EXPECT_EQ(measure_tagged_data(0, 0, MEASURE_LOAD_OPTIONS), EFI_DEVICE_ERROR);
    EXPECT_EQ(firmware.console, said("WARNING: Failed to measure data for event 1: 0x80000007"));
    EXPECT_THAT(cc.records, IsEmpty());
    EXPECT_THAT(firmware.held(), IsEmpty());
  }
}

// The header has 4 + 4 + 1 = 9 bytes and the log follows at once. The block is sized as 12 bytes
// plus the log, which leaves three zero bytes at the end.
Buffer table_of(uint8_t version, const Buffer& log, uint32_t final_size = 0) {
  return packed<uint32_t>(log.size(), final_size, version) + log + Buffer(3);
}

// retrieve_event_log returns nothing, so the installed table is the evidence; an empty buffer
// means that there is none.
Buffer retrieved() {
  retrieve_event_log();
  return firmware().table_block(QELTA_EVENT_LOG_TABLE_GUID);
}

// Register, type, a 20-byte digest and the data size make 32 bytes. The size is a parameter so
// that it can promise data that does not follow.
Buffer old_event(uint32_t claimed_size) { return packed(1, 1) + Buffer(20) + packed(claimed_size); }

TEST(EventLog, EndsWithTheLastEventThatCanBeSized) {
  const Buffer first = spec_id_event(), event = agile_event("abc");
  const auto changed = [](Buffer bytes, size_t offset, uint32_t word) {
    set_word(bytes, offset, word);
    return bytes;
  };
  // The log is expected to run up to its last event, which counts if its size can be worked out.
  // That needs digests of known algorithms in the number that the first event declares, and a
  // first event that is intact in register, type, digest, signature and algorithm count. An event
  // of type 0 without data does not count either. In the failing cases the log is cut before the
  // last event and still delivered.
  const std::tuple<Buffer, Buffer, bool> cases[] = {
      {first, event, true},
      {first, agile_event(""), true},
      {first, agile_event("abc", 12), false},
      {first, changed(event, 8, 1), false},
      {first, changed(agile_event(""), 4, 0), false},
      {changed(first, 0, 1), event, false},
      {changed(first, 4, 4), event, false},
      {changed(first, 24, 1), event, false},
      {changed(first, 44, 0), event, false},
      {changed(first, 56, 0), changed(event, 8, 0), false}};
  for (const auto& [head, last, counts] : cases) {
    Firmware firmware;
    Measurer tpm;
    tpm.set_log(2, {head, event, last});
    EXPECT_EQ(retrieved(), table_of(2, head + event + (counts ? last : Buffer())));
  }
}

TEST(EventLog, CountsTheFinalEventsOfItsOwnService) {
  const Buffer log = spec_id_event() + agile_event("abc");
  const Buffer events =
      agile_event("1") + agile_event("22") + agile_event("", 12) + agile_event("");
  // An event without data has 72 bytes here, so the first two take 73 + 74 = 147. The third cannot
  // be sized and ends the walk, although the count says 4 and a good event follows. A count of
  // 0x80000000 gives 0, not 147.
  const std::pair<uint64_t, uint32_t> counts[] = {{0, 0}, {1, 73}, {4, 147}, {0x80000000, 0}};
  for (const auto& [service, table] :
       {std::pair(EFI_TCG2_PROTOCOL_GUID, EFI_TCG2_FINAL_EVENTS_TABLE_GUID),
        std::pair(EFI_CC_MEASUREMENT_PROTOCOL_GUID, EFI_CC_FINAL_EVENTS_TABLE_GUID)}) {
    for (const auto& [count, size] : counts) {
      Firmware firmware;
      Measurer measurer(service);
      measurer.set_log(2, {spec_id_event(), agile_event("abc")});
      firmware.set_table(table, firmware.arena.copy_of(packed(uint64_t{1}, count) + events));
      EXPECT_EQ(retrieved(), table_of(2, log, size));
    }
  }
}

TEST(EventLog, FallsBackToTheOldFormat) {
  const Buffer last = old_event(2) + Buffer{1, 2};
  // Format 1 is used when the call for format 2 fails and also when it succeeds without a log.
  for (const bool by_failure : {true, false}) {
    Firmware firmware;
    Measurer tpm;
    tpm.set_log(1, {old_event(0), last});
    if (by_failure) firmware.fail("GetEventLog 2");
    EXPECT_EQ(retrieved(), table_of(1, old_event(0) + last));
  }
}

TEST(EventLog, AnEmptyLogGivesATableAndAnImpossibleOneNone) {
  Firmware firmware;
  EXPECT_THAT(retrieved(), IsEmpty());
  Measurer tpm;
  EXPECT_THAT(retrieved(), IsEmpty());

  // The first size overflows 32 bits when the event's own 32 bytes are added. The second gives
  // 0xffffffff - 11, which still fits, and overflows with the 12 bytes of the table's header.
  for (const uint32_t size : {0xffffffffU, 0xffffffffU - 32 - 11}) {
    tpm.set_log(1, {old_event(size)});
    EXPECT_THAT(retrieved(), IsEmpty());
  }
  tpm.set_log(1, {old_event(0), old_event(0)});
  // Now the last event lies before the start of the log.
  std::swap(tpm.logs[1].first, tpm.logs[1].second);
  EXPECT_THAT(retrieved(), IsEmpty());
  EXPECT_THAT(firmware.calls_to("AllocatePool"), IsEmpty());

  Buffer endless = agile_event("");
  // With no data, the last four bytes of the event are its size field. The same event is then
  // tried in the log and among the final events.
  set_word(endless, endless.size() - 4, 0xffffffff);
  tpm.set_log(2, {spec_id_event(), endless});
  EXPECT_THAT(retrieved(), IsEmpty());
  tpm.set_log(2, {spec_id_event()});
  firmware.set_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID,
                     firmware.arena.copy_of(packed(1, 0, 1, 0) + endless));
  EXPECT_THAT(retrieved(), IsEmpty());
  EXPECT_THAT(firmware.held(), IsEmpty());

  firmware.set_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, nullptr);
  // A log that exists but is empty does get a table, unlike the missing log above.
  tpm.set_log(2, {});
  firmware.calls.clear();
  firmware.fail("AllocatePool", EFI_OUT_OF_RESOURCES, 1);
  EXPECT_THAT(retrieved(), IsEmpty());
  EXPECT_EQ(retrieved(), table_of(2, {}));
  // The impossible logs above were turned down without a message; this one is from the failed
  // allocation.
  EXPECT_EQ(firmware.console, said("ERROR: Unable to allocate memory for event log"));
}

}  // namespace
