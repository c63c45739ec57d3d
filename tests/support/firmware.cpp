/*
 * Plays the firmware's side of a UEFI boot for tests. The functions of Services fill the boot and
 * runtime tables and work on the one current Firmware, whose constructor connects them. Apart from
 * a free of an unknown pool block, a service call passes through enter(), which runs the test's
 * hook, records the call and picks the failure ordered for it. What changes memory or tables also
 * raises map_key_, and ExitBootServices accepts only the latest key. boot() runs the stub, which
 * ends either by returning a status or by the HandOver exception thrown from
 * uefi_handover_entry().
 */
#include "tests/support/firmware.h"

#include <gtest/gtest.h>

#include "include/device_tree.h"
#include "include/handover.h"
#include "include/layout.h"
#include "include/processor.h"
#include "uefi/entry.h"
#include "uefi/settings.h"
#include "uefi/volume.h"

namespace {

constexpr uint64_t page = 4096;

// Protocols and tables go by the first word of their GUID.
std::string name_of(const Guid* guid) { return hex(guid->Data1); }

// A tuple of references, so the constructor can both copy the values out of it and assign them
// back through it. A stub variable that is not listed here keeps its value from one Firmware to
// the next.
auto stub_variables() {
  return std::tie(log_level, noinitrd_flag, novamap_flag, disable_pci_dma_flag, nokaslr_flag,
                  nochunk_flag, efi_option_byte, graphics_request, device_path_from_text);
}

}  // namespace

// The functions are static because the tables hold plain function pointers; they reach their state
// through firmware().
struct Services {
  static bool is_free(uint64_t start, uint64_t end) {
    // Ends are exclusive, so neighbours do not overlap: with a run from 0x1000 to 0x3000, the
    // range from 0x3000 to 0x4000 is free.
    return std::ranges::none_of(
        firmware().pages_, [&](const auto& run) { return run.first < end && start < run.second; });
  }

  // With a page to spare on both sides, which stays guarded.
  static std::optional<uint64_t> highest_fit(uint64_t size, uint64_t max) {
    // Here max is the last byte allowed, so 0x4fffffff gives an end of 0x50000000. The search goes
    // down a page at a time from there, or from one page below the arena's end if that is lower,
    // and the first gap found is the highest.
    for (uint64_t end = std::min<uint64_t>(max + 1, Arena::pages_end - page);
         end >= Arena::pages_start + size; end -= page) {
      if (is_free(end - size - page, end + page)) return end - size;
    }
    return std::nullopt;
  }

  static Status AllocatePages(AllocateType how, MemoryType type, Uintn count, uint64_t* address) {
    const bool is_fixed = how == AllocateAddress;
    // Returns here if a failure is ordered, before a page changes hands or *address is written.
    ENTER("AllocatePages " + hex(count) + (is_fixed ? " at " : " below ") + hex(*address));
    EXPECT_EQ(type, EfiLoaderData);
    const uint64_t size = count * page;
    if (size == 0) return EFI_INVALID_PARAMETER;
    // A fixed request may lie directly against another run; only the search in highest_fit()
    // demands the spare pages.
    if (is_fixed && !is_free(*address, *address + size)) return EFI_NOT_FOUND;

    const std::optional<uint64_t> start = is_fixed ? *address : highest_fit(size, *address);
    if (!start) return EFI_OUT_OF_RESOURCES;
    *address = *start;
    firmware().pages_[*start] = *start + size;
    firmware().arena.set_accessible(*start, size, true);
    // Makes a key from an earlier GetMemoryMap stale, so the caller has to read the map again
    // before the exit.
    ++firmware().map_key_;
    return EFI_SUCCESS;
  }

  // Giving back takes effect even when it is made to report a failure: no caller could do better.
  static Status FreePages(uint64_t start, Uintn count) {
    const Status status = firmware().enter("FreePages " + hex(count) + " at " + hex(start));
    auto& runs = firmware().pages_;
    const uint64_t end = start + count * page;
    const auto run = std::ranges::find_if(runs, [&](const auto& held) {
      // Only what is larger than the kernel's region may be trimmed, and not below that size.
      const bool is_whole = held.first == start && held.second == end;
      // With a run of kernel_region_size + 0x3000, up to 0x3000 bytes can go from either end. A
      // piece from the middle touches neither end and is refused.
      const bool is_one_end = held.first == start || held.second == end;
      return is_whole ||
             (is_one_end && held.second - held.first >= end - start + kernel_region_size);
    });
    if (count == 0 || run == runs.end()) {
      // The last record is this very call, since enter() has just added it. Nothing is released
      // here, and an ordered status gives way to EFI_NOT_FOUND.
      ADD_FAILURE() << "not what was allocated: " << firmware().calls.back();
      return EFI_NOT_FOUND;
    }
    // Copies the bounds, because the erase ends the life of the entry that `run` points to.
    const auto [run_start, run_end] = *run;
    runs.erase(run);
    // At most one of these two remainders exists, as the freed piece reaches at least one end of
    // the run; after a whole free there is none.
    if (run_start < start) runs[run_start] = start;
    if (end < run_end) runs[end] = run_end;
    firmware().arena.set_accessible(start, end - start, false);
    ++firmware().map_key_;
    return status;
  }

  static Status GetMemoryMap(Uintn* size, void* map, Uintn* key, Uintn* stride, uint32_t* version) {
    // The two records differ because ExitBootServices wants a read, not a probe, as the call just
    // before it.
    ENTER(map ? "GetMemoryMap read" : "GetMemoryMap probe");
    *stride = Firmware::descriptor_size;
    *version = 1;
    // The size needed is stored before the comparison, so a probe learns it from the failure: two
    // regions of 48 bytes give 96. The key is written only on success.
    const Uintn room = std::exchange(*size, firmware().memory.size() * *stride);
    if (room < *size) return EFI_BUFFER_TOO_SMALL;

    auto* next = static_cast<uint8_t*>(map);
    for (const EFI_MEMORY_DESCRIPTOR& region : firmware().memory) {
      // Entries lie a stride apart whatever the size of the structure, so a caller has to step by
      // the stride and not by sizeof.
      memcpy(std::exchange(next, next + *stride), &region, sizeof region);
    }
    *key = firmware().map_key_;
    return EFI_SUCCESS;
  }

  static Status AllocatePool(MemoryType type, Uintn size, void** block) {
    ENTER("AllocatePool " + hex(type) + " " + hex(size));
    *block = firmware().allocate(type, size);
    return *block ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
  }

  static Status FreePool(void* block) {
    const auto held = firmware().pool.find(block);
    // There is no size to record for an unknown block, so this failure leaves no trace in `calls`.
    if (held == firmware().pool.end()) {
      ADD_FAILURE() << "not an allocated block: " << block;
      return EFI_INVALID_PARAMETER;
    }
    const size_t size = held->second.size;
    const Status status = firmware().enter("FreePool " + hex(size));
    // The configuration table would go on pointing to memory that has been given back.
    for (const EFI_CONFIGURATION_TABLE& entry : firmware().tables_) {
      EXPECT_NE(entry.VendorTable, block) << "freed while it is installed";
    }
    // The contents are copied before the block is retired, so a test can still look at what it
    // held when it was freed.
    firmware().freed_blocks.push_back(buffer_of(Bytes(static_cast<uint8_t*>(block), size)));
    firmware().arena.retire_block(block, size);
    firmware().pool.erase(held);
    ++firmware().map_key_;
    return status;
  }

  // The handle is the address of the counter, so all open events share one handle and only their
  // number is tracked.
  static Status CreateEvent(uint32_t type, Uintn, void*, void*, Event* event) {
    ENTER("CreateEvent " + hex(type));
    *event = &++firmware().open_events_;
    return EFI_SUCCESS;
  }

  static Status SetTimer(Event event, TimerDelay kind, uint64_t ticks) {
    EXPECT_EQ(event, &firmware().open_events_);
    return firmware().enter("SetTimer " + hex(kind) + " " + hex(ticks));
  }

  static Status WaitForEvent(Uintn count, const Event* events, Uintn* index) {
    ENTER("WaitForEvent");
    // No time passes: the key counts as the event that fired if the test says it is pressed,
    // otherwise the timer does. If the caller does not wait for that event, the index comes out as
    // `count`.
    const Event fired =
        firmware().key_is_pressed ? firmware().input_.WaitForKey : &firmware().open_events_;
    *index = std::find(events, events + count, fired) - events;
    return EFI_SUCCESS;
  }

  static Status CloseEvent(Event event) {
    EXPECT_EQ(event, &firmware().open_events_);
    // The count goes down before enter(), so the event is closed even if a failure is ordered.
    // Below zero means one close too many.
    EXPECT_GE(--firmware().open_events_, 0);
    return firmware().enter("CloseEvent");
  }

  // On any handle, for null.
  static bool find_protocol(Handle handle, const Guid* guid, void** interface) {
    // The first match in the order of adding wins. Without a match *interface keeps its value.
    for (const auto& [owner, its_guid, its_interface] : firmware().protocols_) {
      if (its_guid != *guid || (handle && handle != owner)) continue;
      *interface = its_interface;
      return true;
    }
    return false;
  }

  static Status HandleProtocol(Handle handle, const Guid* guid, void** interface) {
    ENTER("HandleProtocol " + name_of(guid));
    // A null handle has to be turned away here, because find_protocol() takes null to mean any
    // handle.
    return handle && find_protocol(handle, guid, interface) ? EFI_SUCCESS : EFI_UNSUPPORTED;
  }

  static Status LocateProtocol(const Guid* guid, void*, void** interface) {
    ENTER("LocateProtocol " + name_of(guid));
    return find_protocol(nullptr, guid, interface) ? EFI_SUCCESS : EFI_NOT_FOUND;
  }

  static Status LocateHandle(LocateSearchType, const Guid* guid, void*, Uintn* size, Handle* out) {
    ENTER("LocateHandle " + name_of(guid));
    std::vector<Handle> handles;
    for (const auto& [owner, its_guid, interface] : firmware().protocols_) {
      if (its_guid == *guid) handles.push_back(owner);
    }
    if (handles.empty()) return EFI_NOT_FOUND;
    // Sizes are in bytes: with 8-byte handles, three matches and a size of 0 give 24 and
    // EFI_BUFFER_TOO_SMALL, and nothing is written to `out`.
    const Uintn room = std::exchange(*size, handles.size() * sizeof(Handle));
    if (room < *size) return EFI_BUFFER_TOO_SMALL;
    std::ranges::copy(handles, out);
    return EFI_SUCCESS;
  }

  static Status LocateDevicePath(const Guid* guid, const EFI_DEVICE_PATH** path, Handle* device) {
    ENTER("LocateDevicePath " + name_of(guid));
    // The test's function gets the path and the device by reference, so it can move the one on and
    // fill in the other.
    return firmware().follow_path(*guid, *path, *device);
  }

  static Status InstallConfigurationTable(const Guid* guid, void* table) {
    ENTER((table ? "InstallTable " : "RemoveTable ") + name_of(guid));
    firmware().set_table(*guid, table);
    ++firmware().map_key_;
    return EFI_SUCCESS;
  }

  static Status ExitBootServices(Handle image, Uintn key) {
    // Has to come before ENTER, which adds the exit's own record to `calls`.
    EXPECT_EQ(firmware().calls.back(), "GetMemoryMap read") << "a call inside the exit window";
    EXPECT_EQ(image, &firmware().image);
    ENTER("ExitBootServices");
    // Raises the key behind the caller's back. With stale_keys at 1, the first exit fails and a
    // second one, with a map read afresh, succeeds.
    if (firmware().stale_keys-- > 0) ++firmware().map_key_;
    if (key != firmware().map_key_) return EFI_INVALID_PARAMETER;
    // From here on enter() fails the test for any service but SetVirtualAddressMap.
    firmware().has_exited = true;
    return EFI_SUCCESS;
  }

  static Status Stall(Uintn time) { return firmware().enter("Stall " + hex(time)); }

  static Status DisconnectController(Handle device, Handle, Handle) {
    // A device handle that gets here has to point to a std::string, whose text goes into the
    // record.
    return firmware().enter("DisconnectController " + *static_cast<std::string*>(device));
  }

  static Status SetVirtualAddressMap(Uintn size, Uintn stride, uint32_t version, void* map) {
    EXPECT_TRUE(firmware().has_exited);
    EXPECT_EQ(std::pair(stride, version), std::pair(Firmware::descriptor_size, 1U));
    ENTER("SetVirtualAddressMap");
    // Copies the descriptors out one stride apart: 96 bytes at a stride of 48 give those at
    // offsets 0 and 48. A second call would add to the list, not replace it.
    for (Uintn offset = 0; offset < size; offset += stride) {
      firmware().virtual_map.push_back(
          number_at<EFI_MEMORY_DESCRIPTOR>({static_cast<uint8_t*>(map), size}, offset));
    }
    return EFI_SUCCESS;
  }

  static Status GetVariable(const char16_t* name, const Guid* vendor, uint32_t* attributes,
                            Uintn* size, void* data) {
    ENTER("GetVariable " + narrow(name));
    const auto found = firmware().variables.find(name);
    // Names are the only key of the map, so a variable of that name under another vendor counts as
    // missing.
    if (found == firmware().variables.end() || found->second.vendor != *vendor) {
      return EFI_NOT_FOUND;
    }
    const Firmware::Variable& variable = found->second;
    // *size receives the full length whether or not the data fits; attributes and data are written
    // only if it does.
    if (std::exchange(*size, variable.data.size()) < variable.data.size()) {
      return EFI_BUFFER_TOO_SMALL;
    }
    if (attributes) *attributes = variable.attributes;
    std::ranges::copy(variable.data, static_cast<uint8_t*>(data));
    return EFI_SUCCESS;
  }

  static Status SetVariable(const char16_t* name, const Guid* vendor, uint32_t, Uintn size,
                            const void*) {
    ENTER("SetVariable " + narrow(name));
    // Only deletion is expected, which is a size of 0. at() throws if there is no variable of that
    // name.
    EXPECT_TRUE(size == 0 && firmware().variables.at(name).vendor == *vendor);
    firmware().variables.erase(name);
    return EFI_SUCCESS;
  }

  static Status OutputString(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL*, const char16_t* text) {
    ENTER("OutputString");
    // The pieces keep each string as it was passed, carriage returns included; `console` joins
    // them without.
    firmware().console_pieces.push_back(text);
    firmware().console += narrow(text);
    std::erase(firmware().console, '\r');
    return EFI_SUCCESS;
  }

  static Status ReadKeyStroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL*, EFI_INPUT_KEY*) {
    return firmware().enter("ReadKeyStroke");
  }

  // The tables point into the Firmware itself, so it must stay where it was built.
  static void connect(Firmware& to) {
    to.boot_services_ = {.AllocatePages = AllocatePages,
                         .FreePages = FreePages,
                         .GetMemoryMap = GetMemoryMap,
                         .AllocatePool = AllocatePool,
                         .FreePool = FreePool,
                         .CreateEvent = CreateEvent,
                         .SetTimer = SetTimer,
                         .WaitForEvent = WaitForEvent,
                         .CloseEvent = CloseEvent,
                         .HandleProtocol = HandleProtocol,
                         .LocateHandle = LocateHandle,
                         .LocateDevicePath = LocateDevicePath,
                         .InstallConfigurationTable = InstallConfigurationTable,
                         .ExitBootServices = ExitBootServices,
                         .Stall = Stall,
                         .DisconnectController = DisconnectController,
                         .LocateProtocol = LocateProtocol};
    to.runtime_services_ = {.SetVirtualAddressMap = SetVirtualAddressMap,
                            .GetVariable = GetVariable,
                            .SetVariable = SetVariable};
    to.output_ = {.OutputString = OutputString};
    // The address serves only as a distinct value for the key event, which WaitForEvent looks for.
    to.input_ = {.ReadKeyStroke = ReadKeyStroke, .WaitForKey = &to.input_};
    to.system = {.Hdr = {.Signature = EFI_SYSTEM_TABLE_SIGNATURE},
                 .ConIn = &to.input_,
                 .ConOut = &to.output_,
                 .RuntimeServices = &to.runtime_services_,
                 .BootServices = &to.boot_services_};
  }
};

// The system table is a block of the arena, which is declared before it and so exists by now. The
// first region has 0x4000 pages, which is 64 MiB.
Firmware::Firmware()
    : system(*reinterpret_cast<EFI_SYSTEM_TABLE*>(arena.take_block(sizeof system))),
      memory{{EfiConventionalMemory, Arena::pages_start, 0, 0x4000, 0},
             {EfiLoaderData, 0x5fc17000, 0, 3, EFI_MEMORY_RUNTIME}},
      follow_path([](auto&...) { return EFI_NOT_FOUND; }) {
  // Taken once, when the first Firmware is built, so no stub code may have changed the variables
  // before that. The lambda takes them by value, which turns the references into copies.
  static const auto as_loaded =
      std::apply([](auto... values) { return std::tuple(values...); }, stub_variables());
  stub_variables() = as_loaded;

  current_ = this;
  Services::connect(*this);
  // Lets a test call parts of the stub directly, without boot().
  system_table = &system;
  // Without a handle of its own the image is its own handle, and ExitBootServices expects that
  // same address.
  add_protocol(EFI_LOADED_IMAGE_PROTOCOL_GUID, &image);
}

// firmware() must not be used after this, and two Firmware objects must not overlap in time.
Firmware::~Firmware() { current_ = nullptr; }

// With a hand over the status stays EFI_SUCCESS, so a caller has to look at hand_over to tell the
// two endings apart.
Firmware::Outcome Firmware::boot() {
  // Cleared so that the entry point has to set it from its own argument.
  system_table = nullptr;
  try {
    return {.status = uefi_image_entry(&image, &system)};
  } catch (const HandOver& hand_over) {
    EXPECT_TRUE(has_exited && guard_slot_is_set);
    return {.hand_over = hand_over};
  }
}

void Firmware::set_options(std::u16string_view options) {
  // The size is in bytes and no terminator is copied: u"quiet" gives 10.
  image.LoadOptionsSize = options.size() * sizeof(char16_t);
  image.LoadOptions = reinterpret_cast<char16_t*>(
      arena.copy_of({reinterpret_cast<const uint8_t*>(options.data()), image.LoadOptionsSize}));
}

Handle Firmware::add_protocol(const Guid& guid, void* interface, Handle handle) {
  // Without a handle the interface's address becomes the handle. Passing the returned handle again
  // puts a second protocol on the same device.
  return std::get<0>(protocols_.emplace_back(handle ? handle : interface, guid, interface));
}

void Firmware::set_table(const Guid& guid, void* table) {
  // Removing the old entry first keeps each GUID in the list at most once.
  std::erase_if(tables_, [&](const auto& entry) { return entry.VendorGuid == guid; });
  if (table) tables_.push_back({guid, table});
  // Renewed after each change, since the vector may have moved its entries.
  system.ConfigurationTable = tables_.data();
  system.NumberOfTableEntries = tables_.size();
}

void Firmware::fail(const std::string& prefix, Status status, int nth) {
  failures_.push_back({prefix, status, nth});
}

Texts Firmware::calls_to(const std::string& prefix) const {
  Texts found = calls;
  std::erase_if(found, [&](const std::string& call) { return !call.starts_with(prefix); });
  return found;
}

Texts Firmware::held() const {
  Texts all;
  for (const auto& [address, block] : pool) {
    // A block that is installed as a table is listed by its GUID, any other by its size.
    const auto entry = std::ranges::find(tables_, address, &EFI_CONFIGURATION_TABLE::VendorTable);
    all.push_back(entry != tables_.end() ? "table " + name_of(&entry->VendorGuid)
                                         : "pool " + hex(block.size));
  }
  for (const auto& [start, end] : pages_) all.push_back("pages " + hex((end - start) / page));
  all.insert(all.end(), open_files, "file");
  all.insert(all.end(), open_events_, "event");
  return all;
}

void* Firmware::table(const Guid& guid) const {
  const auto entry = std::ranges::find(tables_, guid, &EFI_CONFIGURATION_TABLE::VendorGuid);
  return entry == tables_.end() ? nullptr : entry->VendorTable;
}

Buffer Firmware::table_block(const Guid& guid) const {
  const auto* block = static_cast<const uint8_t*>(table(guid));
  // at() throws for a table that was not allocated from the pool.
  return block ? Buffer(block, block + pool.at(block).size) : Buffer();
}

bool Firmware::holds_pages(Address start, uint32_t size) const {
  // There has to be one run of exactly this length: a size of 0x1001 needs 0x2000 bytes, and a
  // longer run does not count.
  return pages_.contains(start) && pages_.at(start) == start + align_up<uint64_t>(size, page);
}

Status Firmware::enter(const std::string& record) {
  EXPECT_TRUE(!has_exited || record == "SetVirtualAddressMap") << record << " after the exit";
  // Runs before the call is recorded, so the hook finds only earlier calls in `calls`.
  if (before_call) before_call(record);
  calls.push_back(record);
  for (const auto& [prefix, status, nth] : failures_) {
    // The current call is already in the count, so an nth of 2 hits the second match. Calls made
    // before fail() count too, and of several orders that match, the first one given wins.
    if (record.starts_with(prefix) && (nth == 0 || std::ssize(calls_to(prefix)) == nth)) {
      return status;
    }
  }
  return EFI_SUCCESS;
}

void* Firmware::allocate(MemoryType type, size_t size) {
  void* const block = arena.take_block(size);
  if (block) pool[block] = {type, size};
  ++map_key_;
  return block;
}

// Keeps the low byte of each unit, so only ASCII comes through: U+20AC would become 0xac.
std::string narrow(std::u16string_view text) { return {text.begin(), text.end()}; }

// In place of the assembly and of the processor.

uint32_t read_cpsr() { return firmware().cpsr; }
uint32_t read_sctlr() { return firmware().sctlr; }
uint32_t read_id_mmfr0() { return firmware().id_mmfr0; }

uint32_t read_hsctlr() {
  // The low five bits of the CPSR are the mode, and 0x1a is HYP. The default of 0x13 is supervisor
  // mode, which has no access to this register.
  EXPECT_EQ(firmware().cpsr & 0x1f, 0x1aU) << "this would trap";
  return firmware().hsctlr;
}

// boot() expects this mark at the hand over.
void point_stack_guard_slot() { firmware().guard_slot_is_set = true; }

// The product has no exceptions, so this leaves its frames without running a destructor.
void uefi_handover_entry(Address kernel_address, Address tree, uint32_t tree_size) {
  throw Firmware::HandOver{kernel_address, tree, tree_size};
}
