/*
 * Packs a kernel with the project's packer, then reads back the image and, through nm, the
 * addresses of its symbols.
 */
#include "tests/support/image.h"

#include <sstream>

#include "probe/probe.h"
#include "tests/support/process.h"

Image::Image(Buffer raw_kernel, const std::string& bss_size)
    : kernel(std::move(raw_kernel)), path(scratch_path("image.efi")) {
  run({source_dir / "image/pack", arm_build_dir / "lib", write_file(scratch_path("kernel"), kernel),
       bss_size, path});
  bytes = read_file(path);

  std::istringstream lines(run({"arm-none-eabi-nm", "--defined-only", path.string() + ".elf"}));
  for (std::string line; std::getline(lines, line);) {
    // A line has address, type and name: stoul stops at the first space, and the name follows the
    // last.
    symbols[line.substr(line.rfind(' ') + 1)] = std::stoul(line, nullptr, 16);
  }
}

Buffer probe_kernel(size_t filler) {
  Buffer kernel = read_file(arm_build_dir / "probe.bin") + code_like(filler);
  set_word(kernel, probe_size_offset, kernel.size());
  return kernel;
}
