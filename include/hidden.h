// Forced into every source that runs before the GOT fix-up. The compiler reaches hidden symbols
// relative to the code; -fvisibility=hidden alone would not cover those that are only declared.
// Inline variables go through the GOT all the same, so this code takes the address of none.
#pragma once

#pragma GCC visibility push(hidden)
