// What the tests of the stub share.
#pragma once

#include <gmock/gmock.h>

#include "tests/support/devices.h"

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// A message as the console shows it.
inline std::string said(const std::string& text) { return "EFI stub: " + text + "\n"; }

inline std::u16string widen(const std::string& text) { return {text.begin(), text.end()}; }

// The calls so far, without those that print.
inline Texts silent_calls() {
  Texts calls = firmware().calls;
  std::erase(calls, "OutputString");
  return calls;
}
