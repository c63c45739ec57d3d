/*
 * Passes text to the emulator's host, and ends the run, by semihosting calls made with an SVC
 * instruction.
 */
#include "probe/host.h"

#include <array>

#include "include/address.h"
#include "uefi/options.h"
#include "uefi/text/format.h"

namespace {

constexpr uint32_t SYS_WRITE0 = 0x04;
constexpr uint32_t SYS_EXIT = 0x18;
constexpr uint32_t ADP_Stopped_ApplicationExit = 0x20026;

void call_host(uint32_t operation, uint32_t argument) {
  register uint32_t r0 asm("r0") = operation;
  register uint32_t r1 asm("r1") = argument;
  // An SVC taken in SVC mode overwrites that mode's own lr, so the compiler must not keep a return
  // address there. "memory" makes it store the text before the host reads it.
  asm volatile("svc #0x123456" : "+r"(r0) : "r"(r1) : "lr", "memory");
}

void write(const char* text) { call_host(SYS_WRITE0, address_of(text)); }

}  // namespace

void report(const char* format, ...) {
  std::array<char, 2 * longest_cmdline> line;
  va_list arguments;
  va_start(arguments, format);
  stub_vsnprintf(line.data(), line.size(), format, arguments);
  va_end(arguments);

  write("probe: ");
  write(line.data());
  write("\n");
}

void stop_machine() {
  for (;;) call_host(SYS_EXIT, ADP_Stopped_ApplicationExit);
}
