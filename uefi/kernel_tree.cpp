#include "uefi/kernel_tree.h"

#include "include/device_tree.h"
#include "uefi/firmware/services.h"
#include "uefi/log.h"

namespace {

constexpr int root_node = 0;

// fdt_setprop or fdt_setprop_inplace.
using SetProperty = int (*)(void* tree, int node, const char* name, const void* value, int length);

struct map_properties {
  uint64_t start;
  uint32_t size;
  uint32_t descriptor_size;
  uint32_t descriptor_version;
};

constexpr map_properties placeholders = {UINT64_MAX, UINT32_MAX, UINT32_MAX, UINT32_MAX};

struct NodeWriter {
  SetProperty set;
  void* tree;
  int node;

  bool set_cell(const char* name, uint32_t value) const {
    const fdt32_t cell = cpu_to_fdt32(value);
    return set(tree, node, name, &cell, sizeof cell) == 0;
  }

  bool set_two_cells(const char* name, uint64_t value) const {
    const std::array cells = {cpu_to_fdt32(static_cast<uint32_t>(value >> 32)),
                              cpu_to_fdt32(static_cast<uint32_t>(value))};
    return set(tree, node, name, cells.data(), sizeof cells) == 0;
  }

  bool set_text(const char* name, const char* text) const {
    return set(tree, node, name, text, static_cast<int>(strlen(text) + 1)) == 0;
  }

  bool set_map(const map_properties& map) const {
    return set_two_cells(mmap_start_property, map.start) &&
           set_cell(mmap_size_property, map.size) &&
           set_cell(mmap_desc_size_property, map.descriptor_size) &&
           set_cell(mmap_desc_ver_property, map.descriptor_version);
  }
};

// libfdt 1.6 faults on a list that is not aligned, and takes the error for one without end as the
// list's length.
bool has_sound_reservations(const void* tree) {
  return fdt_off_mem_rsvmap(tree) % alignof(fdt32_t) == 0 && fdt_num_mem_rsv(tree) >= 0;
}

bool copy_tree(void* tree, int capacity, Bytes source) {
  if (fdt_check_header(source.data()) != 0) {
    stub_log(LEVEL_ERROR "ERROR: Device Tree header not valid!\n");
    return false;
  }
  if (fdt_totalsize(source.data()) > source.size()) {
    stub_log(LEVEL_ERROR "ERROR: Truncated device tree! foo!\n");
    return false;
  }
  return has_sound_reservations(source.data()) && is_safe_to_walk(source.data()) &&
         fdt_open_into(source.data(), tree, capacity) == 0;
}

bool create_tree(void* tree, int capacity) {
  if (fdt_create_empty_tree(tree, capacity) != 0) return false;
  const NodeWriter root = {fdt_setprop, tree, fdt_path_offset(tree, "/")};
  root.set_cell("#address-cells", 2);
  root.set_cell("#size-cells", 2);
  return true;
}

// Under UEFI it is the memory map that says what is reserved.
void drop_reservations(void* tree) {
  for (int entry = fdt_num_mem_rsv(tree) - 1; entry >= 0; --entry) fdt_del_mem_rsv(tree, entry);
}

bool write_chosen(void* tree, const char* cmdline) {
  int node = fdt_subnode_offset(tree, root_node, "chosen");
  if (node < 0) node = fdt_add_subnode(tree, root_node, "chosen");
  if (node < 0) return false;

  const NodeWriter chosen = {fdt_setprop, tree, node};
  if (cmdline && *cmdline != '\0' && !chosen.set_text("bootargs", cmdline)) return false;
  return chosen.set_two_cells(system_table_property, address_of(system_table)) &&
         chosen.set_map(placeholders);
}

}  // namespace

bool build_kernel_tree(WritableBytes buffer, Bytes source, const char* cmdline) {
  void* const tree = buffer.data();
  const auto capacity = static_cast<int>(buffer.size());
  if (!(source.empty() ? create_tree(tree, capacity) : copy_tree(tree, capacity, source))) {
    return false;
  }
  drop_reservations(tree);
  if (!write_chosen(tree, cmdline)) return false;
  fdt_pack(tree);
  return true;
}

bool record_memory_map(void* tree, const boot_memmap& map) {
  const NodeWriter chosen = {fdt_setprop_inplace, tree, fdt_path_offset(tree, "/chosen")};
  return chosen.node >= 0 && chosen.set_map({.start = address_of(bytes_after(&map)),
                                             .size = map.memory_map_size,
                                             .descriptor_size = map.descriptor_size,
                                             .descriptor_version = map.descriptor_version});
}
