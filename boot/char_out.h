// The decompressor's character output.
#pragma once

// Shows nothing: the image knows no board's console. It has a file to itself so that the calls to
// it stay, for a debugger to watch or a port to fill in.
extern "C" void boot_char_out(char c);

inline void boot_text_out(const char* text) {
  while (*text != '\0') boot_char_out(*text++);
}
