/*
 * Gives tests their files and repeatable input. Scratch files go into numbered folders under one
 * temporary root, which is made on first use and removed when the program ends. Generated bytes
 * come from an engine seeded anew in each call, so they depend only on size and seed.
 */
#include "tests/support/files.h"

#include <fstream>
#include <random>
#include <sstream>

namespace {

struct ScratchFolder {
  ScratchFolder() {
    std::string name = std::filesystem::temp_directory_path() / "qelta-XXXXXX";
    if (!mkdtemp(name.data())) throw std::runtime_error("cannot make " + name);
    path = name;
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }

  Path path;
};

}  // namespace

Buffer read_file(const Path& path) {
  Buffer bytes(std::filesystem::file_size(path));
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  return bytes;
}

Path write_file(const Path& path, Bytes bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Flushed here because the destructor would swallow a failed write.
  if (!file.flush()) throw std::runtime_error("cannot write " + path.string());
  return path;
}

Path scratch_path(const std::string& name) {
  static const ScratchFolder root;
  static int count = 0;
  // A folder for each call keeps equal names apart: two calls with "a" give 1/a and 2/a.
  const Path folder = root.path / std::to_string(++count);
  std::filesystem::create_directory(folder);
  return folder / name;
}

Buffer noise(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Buffer bytes(size);
  // One draw for each byte, so a shorter result is the beginning of a longer one with the same
  // seed.
  for (uint8_t& byte : bytes) byte = random();
  return bytes;
}

Buffer code_like(size_t size, unsigned seed) {
  constexpr uint32_t bl = 0xeb000000;
  std::mt19937 random(seed);
  std::vector<uint32_t> words;
  while (words.size() * sizeof(uint32_t) < size) {
    if (random() % 4 == 0) {
      words.push_back(bl | (random() & 0xffffff));
    } else if (words.size() > 8 && random() % 2 == 0) {
      // Repeats up to 7 earlier words, for the compressor to find. With 20 words, `from` is at
      // most 11; 5 and a count of 3 copy words 10, 11 and 12.
      const size_t from = random() % (words.size() - 8);
      for (size_t i = random() % 8; i > 0; --i) words.push_back(words[from + 8 - i]);
    } else {
      words.push_back(0xe1a00000 | (random() & 0xf00f));
    }
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  // The words may go past `size`, and the surplus is cut: 10 bytes come from at least 3 words.
  return {bytes, bytes + size};
}

std::string hex(uint64_t value) {
  std::ostringstream text;
  // Lower case without prefix or padding, the form in which logged calls and operations are
  // compared.
  text << std::hex << value;
  return text.str();
}
