// CONSTANT(name, value) defines a number once for both C++ and assembly.
// The assembler ranks operators differently from C++: put parentheses round mixed ones.
#pragma once

#ifdef __ASSEMBLER__
// clang-format off
#define CONSTANT(name, value) .equ name, (value)
// clang-format on
#else
#include <cstdint>
#define CONSTANT(name, value) inline constexpr uint32_t name = (value)
#endif
