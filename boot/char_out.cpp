#include "boot/char_out.h"

void boot_char_out(char /*c*/) {}
