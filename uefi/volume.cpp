#include "uefi/volume.h"

#include <algorithm>

#include "include/bytes.h"
#include "uefi/log.h"

EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* device_path_from_text;

namespace {

using FileSystem = EFI_SIMPLE_FILE_SYSTEM_PROTOCOL;

Status open_root(FileSystem& volume, OpenFile& root) {
  const Status status =
      root.acquire([&](EFI_FILE_PROTOCOL** file) { return volume.OpenVolume(&volume, file); });
  if (failed(status)) stub_log(LEVEL_ERROR "ERROR: Failed to open volume\n");
  return status;
}

Status take_name_from(const EFI_DEVICE_PATH& node, FileName& name) {
  if (node.Type != MEDIA_DEVICE_PATH || node.SubType != MEDIA_FILEPATH_DP) {
    stub_log(LEVEL_WARNING "WARNING: Unexpected device path node type: (%x, %x)\n", node.Type,
             node.SubType);
    return EFI_LOAD_ERROR;
  }
  if (node.Length < sizeof node) return EFI_LOAD_ERROR;

  const size_t units = std::min((node.Length - sizeof node) / sizeof(char16_t), name.size());
  name = {};
  memcpy(name.data(), bytes_after(&node), units * sizeof(char16_t));
  return std::ranges::find(name, u'\0') != name.end() ? EFI_SUCCESS : EFI_LOAD_ERROR;
}

// EFI_UNSUPPORTED and EFI_NOT_FOUND say that the name leads to no volume.
Status open_by_device_path(FileName& name, OpenFile& root) {
  if (!device_path_from_text) {
    EFI_DEVICE_PATH_FROM_TEXT_PROTOCOL* found = nullptr;
    if (failed(locate_protocol(found))) return EFI_UNSUPPORTED;
    device_path_from_text = found;
  }

  const PoolBlock<EFI_DEVICE_PATH> path(
      device_path_from_text->ConvertTextToDevicePath(name.data()));
  const EFI_DEVICE_PATH* rest = path.get();
  FileSystem* volume = nullptr;
  if (!rest || failed(protocol_on_path(rest, volume))) return EFI_NOT_FOUND;

  if (Status status = take_name_from(*rest, name); failed(status)) return status;
  return open_root(*volume, root);
}

}  // namespace

Status open_volume_of(FileName& name, Handle own_device, OpenFile& root) {
  Status status = open_by_device_path(name, root);
  if (status != EFI_NOT_FOUND && status != EFI_UNSUPPORTED) return status;

  FileSystem* volume = nullptr;
  status = handle_protocol(own_device, volume);
  if (failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to handle fs_proto\n");
    return status;
  }
  return open_root(*volume, root);
}
