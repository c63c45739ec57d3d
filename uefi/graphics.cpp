#include "uefi/graphics.h"

#include <span>

#include "uefi/firmware/owned.h"
#include "uefi/graphics_mode.h"
#include "uefi/log.h"
#include "uefi/screen_info.h"

namespace {

using Output = EFI_GRAPHICS_OUTPUT_PROTOCOL;

bool shows_console(Handle handle) {
  void* unused = nullptr;
  return !failed(boot_services().HandleProtocol(handle, &EFI_CONSOLE_OUT_DEVICE_GUID, &unused));
}

// Prefers one that the console is shown on, since that is the screen somebody looks at.
Output* choose_output(std::span<Handle> handles) {
  Output* first_usable = nullptr;
  for (Handle handle : handles) {
    Output* output = nullptr;
    if (failed(handle_protocol(handle, output)) || !is_usable(*output->Mode->Info)) continue;
    if (shows_console(handle)) return output;
    if (!first_usable) first_usable = output;
  }
  return first_usable;
}

}  // namespace

Status setup_graphics_output(screen_info& screen, Uintn handles_size) {
  PoolBlock<Handle> handles;
  Status status = handles.allocate(EfiLoaderData, handles_size);
  if (!failed(status)) status = locate_handles<Output>(handles_size, handles.get());
  if (failed(status)) return status;

  Output* const output = choose_output({handles.get(), handles_size / sizeof(Handle)});
  if (!output) return EFI_NOT_FOUND;

  const uint32_t mode = choose_mode(*output);
  if (mode != output->Mode->Mode && failed(output->SetMode(output, mode))) {
    stub_log(LEVEL_ERROR "ERROR: Failed to set requested mode\n");
  }
  fill_screen_info(screen, *output->Mode);
  return EFI_SUCCESS;
}

screen_info* describe_screen() {
  Uintn handles_size = 0;
  if (locate_handles<Output>(handles_size) != EFI_BUFFER_TOO_SMALL) return nullptr;

  screen_info* const screen = obtain_screen_info();
  if (screen && failed(setup_graphics_output(*screen, handles_size))) {
    drop_screen_info_table(screen);
    return nullptr;
  }
  return screen;
}
