// The payload: one .xz stream, then the size that it decodes to as a little-endian word.
#pragma once

#include "include/bytes.h"

using ErrorRoutine = void (*)(const char* message);

// Writes no more to `output` than the size word says. Returns 0 if the stream is sound and has
// just that size; otherwise tells `error` why and returns -1.
int decode_xz_payload(Bytes payload, uint8_t* output, ErrorRoutine error);
