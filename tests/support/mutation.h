// Damage to a device tree, by whole words as well as by bytes: its lengths and offsets are words.
#pragma once

#include <random>

#include "tests/support/files.h"

inline Buffer damage_tree(Buffer tree, std::mt19937& random) {
  for (int changes = 1 + random() % 3; changes > 0; --changes) {
    const size_t place = random() % (random() % 4 == 0 ? 40 : tree.size() - 3);
    const uint32_t words[] = {static_cast<uint32_t>(random() % 20),
                              static_cast<uint32_t>(-(random() % 20)),
                              static_cast<uint32_t>(random() % (tree.size() + 8)), INT32_MAX};
    if (random() % 3 == 0) {
      tree[place] = random();
    } else {
      set_word(tree, align_down(place, 4), __builtin_bswap32(words[random() % std::size(words)]));
    }
  }
  return tree;
}
