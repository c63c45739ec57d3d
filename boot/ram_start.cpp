#include "boot/ram_start.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>

#include "include/device_tree.h"
#include "include/layout.h"

namespace {

using Cells = std::span<const fdt32_t>;

struct memory_range {
  Address base;
  uint64_t end;  // Exclusive.
};

// How the tree writes an address and a size.
struct entry_format {
  uint32_t address_cells;
  uint32_t size_cells;

  uint32_t cells() const { return address_cells + size_cells; }
};

// The property's whole cells; data() is null if the node or the property is missing.
Cells find_cells(const void* tree, int node, const char* name) {
  int length = 0;
  const void* value = node < 0 ? nullptr : fdt_getprop(tree, node, name, &length);
  if (!value) return {};
  return {static_cast<const fdt32_t*>(value), static_cast<size_t>(length) / sizeof(fdt32_t)};
}

bool is_device_tree(const void* tree) {
  // With the MMU off, even reading the magic from an odd address would fault.
  return tree && address_of(tree) % alignof(fdt32_t) == 0 && fdt_magic(tree) == FDT_MAGIC &&
         is_safe_to_walk(tree);
}

uint32_t read_root_cell_count(const void* tree, const char* name) {
  const Cells value = find_cells(tree, fdt_path_offset(tree, "/"), name);
  return value.empty() ? 1 : fdt32_ld(value.data());
}

bool is_known_cell_count(uint32_t count) { return count == 1 || count == 2; }

// The first entry; none if it is empty or starts out of reach.
std::optional<memory_range> read_entry(Cells entries, entry_format format) {
  const uint64_t base = read_cells_value(entries.data(), format.address_cells);
  const uint64_t size = read_cells_value(&entries[format.address_cells], format.size_cells);
  if (size == 0 || base > highest_address) return std::nullopt;
  return memory_range{static_cast<Address>(base), base + std::min(size, UINT64_MAX - base)};
}

// Empty for any node but a memory node.
Cells find_memory_entries(const void* tree, int node) {
  int length = 0;
  const auto* type = static_cast<const char*>(fdt_getprop(tree, node, "device_type", &length));
  if (!type || std::string_view(type, strnlen(type, static_cast<size_t>(length))) != "memory") {
    return {};
  }
  const Cells usable = find_cells(tree, node, "qelta,usable-memory");
  return usable.data() ? usable : find_cells(tree, node, "reg");
}

Address search_memory(const void* tree, entry_format format, Address guess,
                      const std::optional<memory_range>& usable) {
  Address lowest = highest_address;
  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
       node = fdt_next_node(tree, node, nullptr)) {
    for (Cells entries = find_memory_entries(tree, node); entries.size() >= format.cells();
         entries = entries.subspan(format.cells())) {
      std::optional<memory_range> range = read_entry(entries, format);
      if (!range) continue;
      if (usable) {
        range = {std::max(range->base, usable->base), std::min(range->end, usable->end)};
      } else if (range->base <= guess && guess < range->end) {
        return guess;
      }
      if (range->base < range->end) lowest = std::min(lowest, range->base);
    }
  }
  const bool can_round_up = lowest <= align_down(highest_address, kernel_alignment);
  return can_round_up ? align_up(lowest, kernel_alignment) : guess;
}

}  // namespace

Address validate_ram_start(Address guess, const void* tree) {
  if (!is_device_tree(tree)) return guess;

  const entry_format format = {read_root_cell_count(tree, "#address-cells"),
                               read_root_cell_count(tree, "#size-cells")};
  if (!is_known_cell_count(format.address_cells) || !is_known_cell_count(format.size_cells)) {
    return guess;
  }

  std::optional<memory_range> usable;
  const Cells limit =
      find_cells(tree, fdt_path_offset(tree, "/chosen"), "qelta,usable-memory-range");
  if (limit.size() >= format.cells()) {
    usable = read_entry(limit, format);
    if (!usable) return guess;
  }
  return search_memory(tree, format, guess, usable);
}
