#include "uefi/settings.h"

int log_level = initial_log_level;
bool noinitrd_flag;
bool novamap_flag;
bool disable_pci_dma_flag;
bool nokaslr_flag = true;
bool nochunk_flag;
uint8_t efi_option_byte;
mode_request graphics_request;
