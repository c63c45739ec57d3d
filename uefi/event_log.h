// A copy of the firmware's measurement log, which itself goes with the boot services.
#pragma once

#include "uefi/firmware/measurement_protocols.h"

// Installs the copy, if there is a log.
void retrieve_event_log();

// Where GetEventLog says that a log lies.
struct log_extent {
  uint64_t start = 0;
  uint64_t last_entry = 0;  // 0 for an empty log.
};

// `version` is the log's format; `final_events` may be null.
void copy_event_log_table(uint8_t version, log_extent log,
                          const EFI_TCG2_FINAL_EVENTS_TABLE* final_events);
