// The part of the probe's report that only a UEFI boot has.
#pragma once

// The memory map and the configuration tables, found as a kernel must find them: from /chosen.
void report_firmware(const void* tree, int chosen);
