#include "uefi/files.h"

#include <algorithm>

#include "include/bytes.h"
#include "uefi/log.h"
#include "uefi/volume.h"

namespace {

using Options = std::u16string_view;

// The name is assembled where GetInfo later writes it.
struct file_record {
  EFI_FILE_INFO info;
  FileName name;
};
ASSERT_ARM_LAYOUT(sizeof(file_record) == 592);

Options raw_options(const EFI_LOADED_IMAGE_PROTOCOL& image) {
  const char16_t* options = image.LoadOptions;
  uint32_t size = image.LoadOptionsSize;
  load_options_hook(options, size);
  return options ? Options(options, size / sizeof(char16_t)) : Options();
}

// Moves past the next prefix that has anything behind it.
bool skip_prefix(Options& rest, Options prefix) {
  for (; rest.size() > prefix.size(); rest.remove_prefix(1)) {
    if (memcmp(rest.data(), prefix.data(), prefix.size() * sizeof(char16_t)) == 0) {
      rest.remove_prefix(prefix.size());
      return true;
    }
  }
  return false;
}

// What does not fit is left to the next search.
void take_name(Options& rest, FileName& name) {
  while (rest.starts_with(u'\\') || rest.starts_with(u'/')) rest.remove_prefix(1);

  size_t length = 0;
  while (!rest.empty() && length < longest_file_name) {
    const char16_t unit = rest.front();
    rest.remove_prefix(1);
    if (unit == u'\0' || unit == u' ' || unit == u'\n') break;
    name[length++] = unit;
  }
  name[length] = u'\0';
}

Status open_file(const OpenFile& root, file_record& record, OpenFile& file) {
  std::ranges::replace(record.name, u'/', u'\\');
  Status status = file.acquire([&](EFI_FILE_PROTOCOL** opened) {
    return root->Open(root.get(), opened, record.name.data(), EFI_FILE_MODE_READ, 0);
  });
  if (failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to open file: %ls\n", record.name.data());
    return status;
  }

  Uintn size = sizeof record;
  status = file->GetInfo(file.get(), &EFI_FILE_INFO_ID, &size, &record);
  if (failed(status)) stub_log(LEVEL_ERROR "ERROR: Failed to get file info\n");
  return status;
}

Status grow(PageRun& buffer, uint64_t extra, page_limits limits) {
  if (extra > UINT32_MAX - buffer.size()) return EFI_OUT_OF_RESOURCES;
  const uint32_t total = buffer.size() + static_cast<uint32_t>(extra);
  if (buffer.resize_in_place(total)) return EFI_SUCCESS;

  PageRun larger;
  Status status = EFI_OUT_OF_RESOURCES;
  if (limits.soft < limits.hard) status = alloc_pages_below(total, larger, limits.soft);
  if (status == EFI_OUT_OF_RESOURCES) status = alloc_pages_below(total, larger, limits.hard);
  if (failed(status)) return status;

  if (buffer.size() != 0) memcpy(larger.data(), buffer.data(), buffer.size());
  buffer = std::move(larger);
  return EFI_SUCCESS;
}

Status read_all(const OpenFile& file, WritableBytes missing) {
  while (!missing.empty()) {
    auto size = static_cast<Uintn>(missing.size());
    if (Status status = file->Read(file.get(), &size, missing.data()); failed(status)) {
      return status;
    }
    if (size == 0 || size > missing.size()) return EFI_LOAD_ERROR;
    missing = missing.subspan(size);
  }
  return EFI_SUCCESS;
}

Status append_file(file_record& record, Handle own_device, page_limits limits, PageRun& buffer) {
  OpenFile root;
  Status status = open_volume_of(record.name, own_device, root);
  if (failed(status)) return status;

  OpenFile file;
  status = open_file(root, record, file);
  if (failed(status)) return status;

  const uint32_t offset = buffer.size();
  status = grow(buffer, record.info.FileSize, limits);
  if (failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: Failed to allocate memory for files\n");
    return status;
  }

  status = read_all(file, WritableBytes(buffer.data(), buffer.size()).subspan(offset));
  if (failed(status)) stub_log(LEVEL_ERROR "ERROR: Failed to read file\n");
  return status;
}

}  // namespace

Status load_files_from_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, Options prefix,
                               page_limits limits, PageRun& files) {
  PageRun buffer;
  for (Options rest = raw_options(image); skip_prefix(rest, prefix);) {
    file_record record{};
    take_name(rest, record.name);
    const Status status = append_file(record, image.DeviceHandle, limits, buffer);
    if (failed(status)) return status;
  }
  files = std::move(buffer);
  return files.size() == 0 ? EFI_NOT_READY : EFI_SUCCESS;
}
