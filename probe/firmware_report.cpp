/*
 * Reads back what the UEFI stub left in the tree's /chosen node and prints it line by line. The
 * system table's address is looked up first, and without it nothing more is printed. The memory
 * map from the same node then serves twice: its regions are printed, and it turns the address of
 * the configuration tables, which may be virtual by now, into one that can be read. The GUID of
 * each table decides how much of its content is shown.
 */
#include "probe/firmware_report.h"

#include "include/device_tree.h"
#include "include/layout.h"
#include "probe/host.h"
#include "uefi/firmware/measurement_protocols.h"
#include "uefi/kernel_tables.h"

namespace {

// 0 for a property that is missing.
uint32_t number_property(const void* tree, int node, const char* name) {
  int length = 0;
  const auto* cells = static_cast<const fdt32_t*>(fdt_getprop(tree, node, name, &length));
  if (!cells) return 0;
  // Eight bytes make two cells, read high one first, of which the cast keeps the low word: 0x0 and
  // 0x47f00000 give 0x47f00000.
  const auto count = static_cast<uint32_t>(static_cast<size_t>(length) / sizeof *cells);
  return static_cast<uint32_t>(read_cells_value(cells, count));
}

// Given a virtual map, the firmware has turned the system table's pointers into virtual addresses.
Address physical_address(Address address, Descriptors map) {
  for (const EFI_MEMORY_DESCRIPTOR& region : map) {
    // Unsigned, so an address below VirtualStart wraps to a huge offset and fails the one
    // comparison. With a region mapped from 0x47000000 to 0x20000000, address 0x20001010 gives
    // offset 0x1010 and so 0x47001010.
    const uint64_t offset = address - region.VirtualStart;
    if (is_runtime(region) && offset < region.NumberOfPages * page_size) {
      return static_cast<Address>(region.PhysicalStart + offset);
    }
  }
  return address;
}

void report_table(const Guid& guid, const void* table) {
  const Address address = address_of(table);
  if (guid == QELTA_CPU_STATE_TABLE_GUID) {
    const auto* state = static_cast<const cpu_state_table*>(table);
    report("cpu-state address=%x cpsr=%x sctlr=%x cpsr-after=%x sctlr-after=%x", address,
           state->cpsr_before, state->sctlr_before, state->cpsr_after, state->sctlr_after);
  } else if (guid == QELTA_SCREEN_INFO_TABLE_GUID) {
    const auto* screen = static_cast<const screen_info*>(table);
    report("screen address=%x width=%x height=%x depth=%x frame-buffer=%x", address, screen->width,
           screen->height, screen->depth, screen->frame_buffer_base);
  } else if (guid == QELTA_EVENT_LOG_TABLE_GUID) {
    const auto* log = static_cast<const event_log_table*>(table);
    report("event-log address=%x version=%x size=%x final-events-size=%x", address, log->version,
           log->log_size, log->final_events_size);
  } else if (guid == QELTA_EFI_INITRD_MEDIA_GUID) {
    const auto* initrd = static_cast<const initrd_table*>(table);
    report("initrd address=%x base=%x size=%x", address, initrd->base, initrd->size);
  } else if (guid == QELTA_SEED_TABLE_GUID) {
    report("seed address=%x size=%x", address, static_cast<const seed_table*>(table)->seed_size);
  } else if (guid == QELTA_MEMRESERVE_TABLE_GUID) {
    report("memreserve address=%x", address);
  } else if (guid == QELTA_BOOT_MEMMAP_TABLE_GUID) {
    report("boot-memmap address=%x", address);
  } else if (guid == EFI_TCG2_FINAL_EVENTS_TABLE_GUID) {
    report("final-events address=%x", address);
  } else {
    uint64_t tail = 0;
    // Data4 is a row of bytes, so it is gathered high byte first and then split 16 to 48 bits: 01
    // 02 up to 08 prints as 0102-030405060708.
    for (const uint8_t byte : guid.Data4) tail = tail << 8 | byte;
    constexpr unsigned node_bits = 48;
    report("table address=%x guid=%08x-%04x-%04x-%04llx-%012llx", address, guid.Data1, guid.Data2,
           guid.Data3, tail >> node_bits, tail % (uint64_t{1} << node_bits));
  }
}

}  // namespace

void report_firmware(const void* tree, int chosen) {
  const auto number = [=](const char* name) { return number_property(tree, chosen, name); };
  const auto* system = pointer_to<const EFI_SYSTEM_TABLE>(number(system_table_property));
  // If the tree has no /chosen, the node is negative, libfdt finds no property there, and a boot
  // without UEFI ends here.
  if (!system) return;

  const Address map_start = number(mmap_start_property);
  // The step between descriptors comes from the firmware, as it may be larger than the structure.
  const Descriptors map(pointer_to(map_start), number(mmap_size_property),
                        number(mmap_desc_size_property));
  const Address tables = address_of(system->ConfigurationTable);
  report("uefi system-table=%x tables=%x map=%x descriptor-size=%x descriptor-version=%x",
         address_of(system), tables, map_start, map.stride(), number(mmap_desc_ver_property));

  for (const EFI_MEMORY_DESCRIPTOR& region : map) {
    report("memory type=%x start=%08llx pages=%llx virtual=%llx attributes=%llx", region.Type,
           region.PhysicalStart, region.NumberOfPages, region.VirtualStart, region.Attribute);
  }
  // Only the address of the array is translated. The table pointers inside it are used as they
  // stand.
  for (const EFI_CONFIGURATION_TABLE& entry :
       std::span(pointer_to<const EFI_CONFIGURATION_TABLE>(physical_address(tables, map)),
                 system->NumberOfTableEntries)) {
    report_table(entry.VendorGuid, entry.VendorTable);
  }
}
