// Files named in the raw load options, as in "initrd=a.img initrd=b.img".
#pragma once

#include "uefi/firmware/pages.h"
#include "uefi/firmware/protocols.h"

// Highest addresses for the pages: the hard limit is for when there is no room below the soft one.
struct page_limits {
  Address soft = highest_address;
  Address hard = highest_address;
};

// Joins every file named behind `prefix`, in order, in one run of pages. EFI_NOT_READY if that
// comes to no bytes. Any failure leaves `files` as it was.
Status load_files_from_cmdline(const EFI_LOADED_IMAGE_PROTOCOL& image, std::u16string_view prefix,
                               page_limits limits, PageRun& files);

// The place to mend the options of a firmware that passes them wrongly. Changes nothing.
inline void load_options_hook(const char16_t*& /*options*/, uint32_t& /*size*/) {}
