#include "uefi/source_tree.h"

#include "include/device_tree.h"
#include "uefi/firmware/services.h"
#include "uefi/log.h"
#include "uefi/secure_boot.h"

Bytes find_firmware_fdt() {
  const void* const tree = find_config_table(EFI_DTB_TABLE_GUID);
  if (!tree) return {};
  if (fdt_check_header(tree) != 0) {
    stub_log(LEVEL_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
    return {};
  }
  return {static_cast<const uint8_t*>(tree), fdt_totalsize(tree)};
}

bool load_tree_file(const EFI_LOADED_IMAGE_PROTOCOL& image, const char* cmdline, PageRun& file) {
  // Nobody signed the file, and a tree can make a kernel do almost anything.
  if (query_secure_boot_mode() != SECURE_BOOT_DISABLED) {
    if (cmdline && std::string_view(cmdline).find("dtb=") != std::string_view::npos) {
      stub_log(LEVEL_ERROR "ERROR: Ignoring DTB from command line.\n");
    }
    return true;
  }

  const Status status = load_files_from_cmdline(image, u"dtb=", {}, file);
  if (status == EFI_SUCCESS || status == EFI_NOT_READY) return true;
  stub_log(LEVEL_ERROR "ERROR: Failed to load device tree!\n");
  return false;
}

Bytes choose_source_tree(const PageRun& file) {
  if (file.size() != 0) {
    stub_log(LEVEL_INFO "Using DTB from command line\n");
    return {file.data(), file.size()};
  }
  const Bytes tree = find_firmware_fdt();
  stub_log(tree.empty() ? LEVEL_INFO "Generating empty DTB\n"
                        : LEVEL_INFO "Using DTB from configuration table\n");
  return tree;
}
