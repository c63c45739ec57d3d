// What both ways in need of a flattened device tree beyond libfdt: its cells, and a test that
// libfdt can walk it.
#pragma once

#include <cstdint>

extern "C" {
#include <libfdt.h>

// libfdt was built with the stack protector and finds the guard word through the GOT. This points
// that one slot at the running guard word, and must come before the first call into libfdt.
void point_stack_guard_slot();
}

// The value of one cell, or of two with the high one first.
inline uint64_t read_cells_value(const fdt32_t* cells, uint32_t count) {
  const uint64_t first = fdt32_ld(&cells[0]);
  return count == 2 ? first << 32 | fdt32_ld(&cells[1]) : first;
}

// Refuses the two flaws in a structure block that libfdt 1.6 does not report itself: it faults on
// one that is not aligned, and goes round for ever on a property of negative length.
inline bool is_safe_to_walk(const void* tree) {
  using Property = struct fdt_property;
  if (fdt_off_dt_struct(tree) % alignof(fdt32_t) != 0) return false;

  for (int offset = 0, next = 0;; offset = next) {
    const uint32_t tag = fdt_next_tag(tree, offset, &next);
    if (tag == FDT_END) return true;
    if (tag != FDT_PROP) continue;
    const auto* property =
        static_cast<const Property*>(fdt_offset_ptr(tree, offset, sizeof(Property)));
    if (!property || static_cast<int32_t>(fdt32_ld(&property->len)) < 0) return false;
  }
}
