#include "uefi/firmware/owned.h"

void free_pool(void* block) { boot_services().FreePool(block); }

void close_file(EFI_FILE_PROTOCOL* file) { file->Close(file); }

void close_event(Event event) { boot_services().CloseEvent(event); }
