// Device trees, to give and to look into.
#pragma once

#include <optional>

#include "tests/support/files.h"

// `root` is the source between the root node's braces; `reservations` stands before that node.
Buffer compile_tree(const std::string& root, const std::string& reservations = "");

std::optional<Buffer> find_property(const void* tree, const char* path, const char* name);

// These throw if the property is missing.
std::string text_property(const void* tree, const char* path, const char* name);
uint64_t number_property(const void* tree, const char* path, const char* name, size_t size);
