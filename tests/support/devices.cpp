/*
 * Plays firmware devices for the code under test. Each constructor fills in a protocol's routines
 * and registers the object with the current firmware, so the object must stay at its address while
 * it can be called. Routines that need the device's state cast the protocol pointer back to the
 * device. Paths take another way: PathParser and InitrdDevice extend follow_path, which leads from
 * a path's first node to a device. Opened files are counted in open_files, so a missing close
 * shows there.
 */
#include "tests/support/devices.h"

#include <gtest/gtest.h>

#include "uefi/kernel_tables.h"

namespace {

// Puts one more device in front of those that LocateDevicePath knows.
void answer_paths(const Guid& protocol, Handle device, const Buffer& first_node) {
  // The previous routine is captured as `others`, so the device added last is asked first.
  // first_node is captured as a copy, which lets a caller pass a temporary.
  firmware().follow_path = [=, others = firmware().follow_path](
                               const Guid& guid, const EFI_DEVICE_PATH*& path, Handle& found) {
    if (guid != protocol || memcmp(path, first_node.data(), first_node.size()) != 0) {
      return others(guid, path, found);
    }
    found = device;
    // Pointer arithmetic counts in path headers of 4 bytes, so a 20-byte node is a step of 5. The
    // caller is left with the rest of the path.
    path += first_node.size() / sizeof *path;
    return EFI_SUCCESS;
  };
}

void* pool_copy(Bytes bytes, MemoryType type = EfiLoaderData) {
  return memcpy(firmware().allocate(type, bytes.size()), bytes.data(), bytes.size());
}

// A node begins with its type, its subtype and a 16-bit length that includes these 4 bytes, so
// both of these are bare headers.
const Buffer disk_node = {1, 1, 4, 0};
const Buffer end_node = {0x7f, 0xff, 4, 0};

Volume::File& open_handle(EFI_FILE_PROTOCOL* protocol) {
  auto& file = static_cast<Volume::File&>(*protocol);
  // Closed handles stay in the volume's list, so a late use is noticed here instead of touching
  // freed memory.
  EXPECT_TRUE(file.is_open);
  return file;
}

EFI_FILE_PROTOCOL* open(Volume& volume, Bytes contents);

Status open_file(EFI_FILE_PROTOCOL* root, EFI_FILE_PROTOCOL** file, const char16_t* name,
                 uint64_t mode, uint64_t) {
  ENTER("OpenFile " + narrow(name));
  EXPECT_EQ(mode, 1U);
  Volume& volume = *open_handle(root).volume;
  // Has to come first, because operator[] would add an empty file under a missing name.
  if (!volume.files.contains(narrow(name))) return EFI_NOT_FOUND;
  *file = open(volume, volume.files[narrow(name)]);
  return EFI_SUCCESS;
}

Status close(EFI_FILE_PROTOCOL* file) {
  // Done before `enter`, so the handle counts as closed whatever status that gives.
  open_handle(file).is_open = false;
  --firmware().open_files;
  return firmware().enter("CloseFile");
}

// If 10000 bytes are asked for each time, a 7000-byte file comes as 3000, 3000 and 1000. The next
// call gives 0 with success, which means the end.
Status read(EFI_FILE_PROTOCOL* file, Uintn* size, void* buffer) {
  ENTER("Read " + hex(*size));
  Bytes& unread = open_handle(file).unread;
  *size = std::min<size_t>({*size, unread.size(), 3000});
  std::ranges::copy(unread.first(*size), static_cast<uint8_t*>(buffer));
  unread = unread.subspan(*size);
  return EFI_SUCCESS;
}

Status get_info(EFI_FILE_PROTOCOL* protocol, const Guid*, Uintn* size, void* buffer) {
  ENTER("GetInfo " + hex(*size));
  const Volume::File& file = open_handle(protocol);
  // Touches the whole size that the caller claims to have, and leaves garbage in the fields that
  // are not set below.
  memset(buffer, 0xee, *size);
  static_cast<EFI_FILE_INFO*>(buffer)->FileSize =
      file.volume->claimed_size.value_or(file.unread.size());
  return EFI_SUCCESS;
}

EFI_FILE_PROTOCOL* open(Volume& volume, Bytes contents) {
  ++firmware().open_files;
  // A list keeps its elements in place, so earlier handles stay valid. `contents` is only a view,
  // so a file's buffer must not change while it is being read.
  return &volume.handles.emplace_back(Volume::File{
      {.Open = open_file, .Close = close, .Read = read, .GetInfo = get_info}, &volume, contents});
}

}  // namespace

// `current` must be an index into the modes, or `at` throws. `state` points into the vector, so
// adding modes later could leave its Info dangling.
Display::Display(std::vector<ModeInfo> all, uint32_t current, bool is_console)
    : modes(std::move(all)),
      state{static_cast<uint32_t>(modes.size()), current, &modes.at(current), 0, 0xc0000000} {
  Mode = &state;
  // The answer is a copy from the pool, which the caller can free without touching `modes`.
  QueryMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t mode, Uintn*, ModeInfo** info) {
    ENTER("QueryMode " + hex(mode));
    *info =
        static_cast<ModeInfo*>(pool_copy(bytes_of(static_cast<Display*>(self)->modes.at(mode))));
    return EFI_SUCCESS;
  };
  SetMode = [](EFI_GRAPHICS_OUTPUT_PROTOCOL* self, uint32_t mode) {
    ENTER("SetMode " + hex(mode));
    self->Mode->Mode = mode;
    self->Mode->Info = &static_cast<Display*>(self)->modes.at(mode);
    return EFI_SUCCESS;
  };
  firmware().add_protocol(guid, this);
  // Goes on the same handle with a null interface: the presence of the GUID is the whole message.
  if (is_console) firmware().add_protocol(EFI_CONSOLE_OUT_DEVICE_GUID, nullptr, this);
}

ModeInfo mode_info(uint32_t width, uint32_t height, int format, EFI_PIXEL_BITMASK masks) {
  return {0, width, height, static_cast<GraphicsPixelFormat>(format), masks, width};
}

Volume::Volume(std::map<std::string, Buffer> contents) : files(std::move(contents)) {
  OpenVolume = [](EFI_SIMPLE_FILE_SYSTEM_PROTOCOL* self, EFI_FILE_PROTOCOL** root) {
    // The root is a handle like any other and also has to be closed.
    ENTER("OpenVolume");
    *root = open(*static_cast<Volume*>(self), {});
    return EFI_SUCCESS;
  };
  firmware().add_protocol(guid, this);
  if (!firmware().image.DeviceHandle) firmware().image.DeviceHandle = this;
}

PathParser::PathParser(Volume& volume) {
  static PathParser* self;  // The protocol's routine is not told.
  // With several parsers, the one made last answers every call.
  self = this;
  ConvertTextToDevicePath = [](const char16_t* text) -> EFI_DEVICE_PATH* {
    std::u16string_view name = text;
    if (failed(firmware().enter("ConvertText")) || !name.starts_with(u"disk:")) return nullptr;
    name.remove_prefix(5);
    // The length covers the header and the name with its terminator: "disk:a.b" leaves 3 units, so
    // 4 + 2 * 4 = 12 bytes.
    Buffer node = packed<uint8_t, uint8_t, uint16_t>(4, 4, 4 + 2 * (name.size() + 1));
    for (const char16_t unit : std::u16string(name) + u'\0') node = node + packed(unit);
    if (!self->last_node.empty()) node = self->last_node;
    return static_cast<EFI_DEVICE_PATH*>(pool_copy(disk_node + node + end_node));
  };
  firmware().add_protocol(guid, this);
  answer_paths(Volume::guid, &volume, disk_node);
}

InitrdDevice::InitrdDevice(Buffer contents) : initrd(std::move(contents)) {
  LoadFile = [](EFI_LOAD_FILE2_PROTOCOL* self, const EFI_DEVICE_PATH* path, bool boot_policy,
                Uintn* size, void* buffer) {
    ENTER("LoadFile " + hex(*size));
    EXPECT_TRUE(!boot_policy && buffer_of(bytes_of(*path)) == end_node);
    const auto& device = *static_cast<InitrdDevice*>(self);
    // With 100 bytes and an excess of 28, a call with size 0 fails and reports 128. A second call
    // with 128 copies 100 bytes and reports 100.
    const Uintn room = std::exchange(*size, device.initrd.size() + device.excess);
    if (room < *size) return EFI_BUFFER_TOO_SMALL;
    std::ranges::copy(device.initrd, static_cast<uint8_t*>(buffer));
    *size = device.initrd.size();
    return EFI_SUCCESS;
  };
  // The first number is the node's header in little-endian order: type 4, subtype 3 and length
  // 0x14, the 20 bytes of all five numbers.
  answer_paths(guid, firmware().add_protocol(guid, this),
               packed(0x00140304, 0x5568e427, 0x4f3d68fc, 0x55ca74ac, 0x68cc3152));
}

Generator::Generator() {
  GetRNG = [](EFI_RNG_PROTOCOL*, const Guid* algorithm, Uintn size, uint8_t* bytes) {
    memset(bytes, filler, size);  // A generator that fails may have written some.
    return firmware().enter("GetRNG " + (algorithm ? hex(algorithm->Data1) : "default"));
  };
  firmware().add_protocol(guid, this);
}

void leave_seed_table(const Buffer& seed) {
  // The table is a 32-bit length and then the seed, so 32 bytes of seed make 36. Without the
  // explicit type the length would be as wide as size_t.
  firmware().set_table(QELTA_SEED_TABLE_GUID,
                       pool_copy(packed<uint32_t>(seed.size()) + seed, EfiACPIReclaimMemory));
}

Measurer::Measurer(const Guid& service) {
  GetEventLog = [](MeasurementProtocol* self, uint32_t format, uint64_t* start, uint64_t* last,
                   uint8_t*) {
    ENTER("GetEventLog " + hex(format));
    // A format for which no log was set gives two zeros and success.
    std::tie(*start, *last) = static_cast<Measurer*>(self)->logs[format];
    return EFI_SUCCESS;
  };
  HashLogExtendEvent = [](MeasurementProtocol* self, uint64_t flags, uint64_t address,
                          uint64_t size, EFI_TCG2_EVENT* event) {
    ENTER("HashLogExtendEvent " + hex(flags));
    auto& measurer = *static_cast<Measurer*>(self);
    // Both the event and the data are copied, since the caller may free them after the call. The
    // same index in `records` and `measured` belongs to one call.
    measurer.records.push_back(buffer_of(Bytes(reinterpret_cast<uint8_t*>(event), event->Size)));
    measurer.measured.push_back(buffer_of(Bytes(pointer_to(address), size)));
    return EFI_SUCCESS;
  };
  MapPcrToMrIndex = [](EFI_CC_MEASUREMENT_PROTOCOL*, uint32_t pcr, uint32_t* index) {
    *index = pcr + 100;
    return firmware().enter("MapPcrToMrIndex");
  };
  firmware().add_protocol(service, this);
}

void Measurer::set_log(uint32_t format, const std::vector<Buffer>& events) {
  Buffer log;
  for (const Buffer& event : events) log = log + event;
  const Address start = address_of(firmware().arena.copy_of(log));
  // The last entry is given by its start: events of 60 and 90 bytes put it at start + 60. An empty
  // log has a start but 0 for the last entry.
  logs[format] = {start, events.empty() ? 0 : start + log.size() - events.back().size()};
}

Buffer spec_id_event() {
  // The 37 counts what follows it: 16 bytes of text with its terminator, five 32-bit numbers and
  // one byte. Each algorithm is its number in the low half and its digest size in the high half.
  return packed(0, 3) + Buffer(20) +
         packed(37, "Spec ID Event03", 0, 0x01000200, 2, 20 << 16 | 4, 32 << 16 | 11, '\0');
}

Buffer agile_event(const std::string& data, uint16_t second_algorithm) {
  // The second digest has 32 bytes whatever its algorithm. With a number other than 4 or 11, a
  // reader finds no size for it in the header event.
  return packed(9, 6, 2, uint16_t{4}) + noise(20) + packed(second_algorithm) + noise(32) +
         packed<uint32_t>(data.size()) + buffer_of(data);
}

PciDevice::PciDevice(std::string label, Uintn bus_number, uint16_t device_class, uint16_t command)
    : name(std::move(label)), bus(bus_number), words{{0x04, command}, {0x0a, device_class}} {
  // Gives one 16-bit word whatever width and count are asked for. An offset that is not in `words`
  // throws.
  Pci.Read = [](EFI_PCI_IO_PROTOCOL* self, PciIoWidth, uint32_t offset, Uintn, void* word) {
    auto& device = *static_cast<PciDevice*>(self);
    ENTER("PciRead " + device.name);
    *static_cast<uint16_t*>(word) = device.words.at(offset);
    return EFI_SUCCESS;
  };
  // Only logged: `words` keeps its value, so a later read does not see the write.
  Pci.Write = [](EFI_PCI_IO_PROTOCOL* self, PciIoWidth, uint32_t offset, Uintn, void* word) {
    return firmware().enter("PciWrite " + static_cast<PciDevice*>(self)->name + " " + hex(offset) +
                            " " + hex(*static_cast<uint16_t*>(word)));
  };
  // Fills in the bus alone; the caller's other variables stay as they were.
  GetLocation = [](EFI_PCI_IO_PROTOCOL* self, Uintn*, Uintn* its_bus, Uintn*, Uintn*) {
    *its_bus = static_cast<PciDevice*>(self)->bus;
    return firmware().enter("GetLocation");
  };
  firmware().add_protocol(guid, static_cast<EFI_PCI_IO_PROTOCOL*>(this), &name);
}

MemoryAttributes::MemoryAttributes(uint64_t found) : attributes(found) {
  using Self = EFI_MEMORY_ATTRIBUTE_PROTOCOL;
  GetMemoryAttributes = [](Self* self, uint64_t base, uint64_t size, uint64_t* bits) {
    *bits = static_cast<MemoryAttributes*>(self)->attributes;
    return firmware().enter("Attributes get " + hex(base) + " " + hex(size));
  };
  // Set and clear only leave a record. What GetMemoryAttributes reports stays the same for every
  // range until the test changes `attributes`.
  SetMemoryAttributes = [](Self*, uint64_t base, uint64_t size, uint64_t bits) {
    return firmware().enter("Attributes set " + hex(base) + " " + hex(size) + " " + hex(bits));
  };
  ClearMemoryAttributes = [](Self*, uint64_t base, uint64_t size, uint64_t bits) {
    return firmware().enter("Attributes clear " + hex(base) + " " + hex(size) + " " + hex(bits));
  };
  firmware().add_protocol(guid, this);
}
