// CRC32 as the .xz format uses it.
#pragma once

#include "include/bytes.h"

// Goes on from `crc`, the result for the bytes before these. xz_crc32_init has run.
uint32_t xz_crc32(Bytes bytes, uint32_t crc = 0);
