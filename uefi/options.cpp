/*
 * Walks a private copy of the command line, parameter by parameter, and turns the ones it knows
 * into global settings. Nothing is reset at the start, so settings from an earlier line stay until
 * a later one changes them. Where two options set the same value, as quiet and efi=debug do, the
 * later one wins.
 */
#include "uefi/options.h"

#include "uefi/firmware/owned.h"
#include "uefi/settings.h"
#include "uefi/text/char_class.h"
#include "uefi/text/parameters.h"
#include "uefi/video_option.h"

namespace {

bool is_named(const parameter& option, const char* name) {
  const char* rest = option.name;
  return take_prefix(rest, name) && *rest == '\0';
}

void apply_efi_list(const char* list) {
  // The last list decides nochunk_flag, while novamap_flag stays set once a list has asked for it.
  nochunk_flag = option_list_contains(list, "nochunk");
  novamap_flag |= option_list_contains(list, "novamap");
  efi_option_byte = 0;
  if (option_list_contains(list, "disable_early_pci_dma")) disable_pci_dma_flag = true;
  // Tested second, so it wins if a list has both.
  if (option_list_contains(list, "no_disable_early_pci_dma")) disable_pci_dma_flag = false;
  if (option_list_contains(list, "debug")) log_level = debug_log_level;
}

void apply(parameter option) {
  if (is_named(option, "nokaslr")) {
    nokaslr_flag = true;
  } else if (is_named(option, "quiet")) {
    log_level = quiet_log_level;
  } else if (is_named(option, "noinitrd")) {
    noinitrd_flag = true;
  } else if (is_named(option, "efi") && option.value) {
    apply_efi_list(option.value);
  } else if (is_named(option, "video") && option.value && take_prefix(option.value, "efifb:")) {
    // take_prefix has moved the value past "efifb:" by now.
    parse_video_option(option.value);
  }
}

}  // namespace

Status parse_stub_options(const char* line) {
  if (!line) return EFI_SUCCESS;

  // Splitting writes into the text, and the kernel is to get the line as it was.
  const auto length = static_cast<uint32_t>(strnlen(line, longest_cmdline));
  PoolBlock<char> copy;
  if (Status status = copy.allocate(EfiLoaderData, length + 1); failed(status)) return status;
  memcpy(copy.get(), line, length);
  copy.get()[length] = '\0';

  for (char* rest = skip_blanks(copy.get()); *rest != '\0';) {
    parameter option{};
    rest = split_next_param(rest, option);
    // What follows a bare "--" is not for the stub.
    if (is_named(option, "--") && !option.value) break;
    apply(option);
  }
  return EFI_SUCCESS;
}

// An efi= list leaves 0 in the byte, which is returned as 1.
int query_efi_option_byte() { return efi_option_byte ^ 1; }
