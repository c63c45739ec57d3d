// The firmware's console: text out, and a key in.
#pragma once

#include "uefi/firmware/system_table.h"

Status con_out_utf16(const char16_t* text);

// Puts a carriage return before each line feed.
void con_out_utf8(const char* text);

// EFI_TIMEOUT if the time runs out first.
Status wait_key_or_timeout(uint32_t microseconds, EFI_INPUT_KEY& key);
