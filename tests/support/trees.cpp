/*
 * Builds a device tree blob by running dtc on a scratch source file, and reads single properties
 * of a finished tree through libfdt. The text and number readers both go through find_property and
 * throw when it finds nothing.
 */
#include "tests/support/trees.h"

#include "include/device_tree.h"
#include "tests/support/process.h"

Buffer compile_tree(const std::string& root, const std::string& reservations) {
  const std::string source = "/dts-v1/;" + reservations + "/ {" + root + "};";
  const Path blob = scratch_path("tree.dtb");
  run({"dtc", "-qq", "-o", blob, write_file(scratch_path("tree.dts"), buffer_of(source))});
  return read_file(blob);
}

std::optional<Buffer> find_property(const void* tree, const char* path, const char* name) {
  int length = 0;
  // A path that is not there gives a negative offset, which fdt_getprop answers with null, so a
  // missing node counts as a missing property.
  const auto* value =
      static_cast<const uint8_t*>(fdt_getprop(tree, fdt_path_offset(tree, path), name, &length));
  if (!value) return std::nullopt;
  return Buffer(value, value + length);
}

std::string text_property(const void* tree, const char* path, const char* name) {
  const Buffer value = find_property(tree, path, name).value();
  if (value.empty() || value.back() != '\0') throw std::runtime_error("not a text");
  return {value.begin(), value.end() - 1};
}

uint64_t number_property(const void* tree, const char* path, const char* name, size_t size) {
  const Buffer value = find_property(tree, path, name).value();
  if (value.size() != size) throw std::runtime_error(std::string(name) + " has the wrong size");
  uint64_t number = 0;
  // Numbers in a device tree are big-endian: the bytes 00 00 01 02 give 0x102.
  for (uint8_t byte : value) number = number << 8 | byte;
  return number;
}
