// Measuring what the kernel is given, into the TPM or a confidential guest's registers.
#pragma once

#include "include/address.h"
#include "uefi/firmware/base.h"

enum MeasuredEvent { MEASURE_INITRD, MEASURE_LOAD_OPTIONS };

// EFI_UNSUPPORTED, without a message, if the firmware measures nothing.
Status measure_tagged_data(Address address, uint32_t size, MeasuredEvent event);
