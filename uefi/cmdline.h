// The command line, made from the image's UTF-16 load options.
#pragma once

#include "uefi/firmware/owned.h"
#include "uefi/firmware/protocols.h"

// Measures the load options, and converts them to UTF-8 as far as a NUL or a line feed. A line
// that is too long is cut at a blank. Returns the size of `line` with its NUL, or 0 without memory.
uint32_t load_options_to_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, PoolBlock<char>& line);

// Makes the command line and takes the stub's options from it.
Status prepare_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, PoolBlock<char>& line);
