// Bytes and files for the tests. Whatever goes wrong in the support code throws.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "include/address.h"
#include "include/bytes.h"

using Buffer = std::vector<uint8_t>;
using Path = std::filesystem::path;

inline const Path source_dir = SOURCE_DIR;
inline const Path arm_build_dir = source_dir / "build/arm";

Buffer read_file(const Path& path);
Path write_file(const Path& path, Bytes bytes);

// A new path in a folder that goes when the program ends. Its last component is `name`.
Path scratch_path(const std::string& name);

// The same bytes for the same seed: noise, or something that compresses and branches like code.
Buffer noise(size_t size, unsigned seed = 1);
Buffer code_like(size_t size, unsigned seed = 1);

std::string hex(uint64_t value);

inline Buffer buffer_of(Bytes bytes) { return {bytes.begin(), bytes.end()}; }
inline Buffer buffer_of(std::string_view text) { return {text.begin(), text.end()}; }

inline Buffer operator+(Buffer front, const Buffer& back) {
  front.insert(front.end(), back.begin(), back.end());
  return front;
}

// The bytes of these little-endian numbers and arrays, without padding.
template <typename... Fields>
Buffer packed(const Fields&... fields) {
  return (Buffer() + ... + buffer_of(bytes_of(fields)));
}

template <typename T = uint32_t>
T number_at(Bytes bytes, size_t offset) {
  if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("no number at " + hex(offset));
  return load_little_endian<T>(&bytes[offset]);
}

inline void set_word(Buffer& bytes, size_t offset, uint32_t value) {
  memcpy(&bytes.at(offset + sizeof value - 1) - (sizeof value - 1), &value, sizeof value);
}
