// Tells the kernel in what state the firmware kept the processor.
#pragma once

#include "uefi/firmware/base.h"

// Installs the table, and refuses a processor without long-descriptor translation tables.
Status record_cpu_state_and_check();

// Completes the table. Calls no firmware.
void record_cpu_state_after_exit();
