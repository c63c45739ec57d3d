/*
 * Prints the entry registers, the processor's state, the probe's own checksum and the tree, then
 * stops the machine. The checksum has to come before the tree, because report_tree starts by
 * writing to the image. A closing "done" shows that the report ran to its end.
 */
#include "include/address.h"
#include "include/device_tree.h"
#include "include/processor.h"
#include "probe/firmware_report.h"
#include "probe/host.h"
#include "probe/probe.h"

namespace {

const char* mode_name(uint32_t cpsr) {
  if (is_hyp_mode(cpsr)) return "HYP";
  return (cpsr & PSR_MODE) == MODE_SVC ? "SVC" : "other";
}

void report_processor() {
  const uint32_t cpsr = read_cpsr();
  const uint32_t control = read_control_register();
  // Both lambdas test one bit, but of different registers: the interrupt masks are in CPSR, while
  // the MMU and caches are in the control register of the current mode.
  const auto mask = [cpsr](uint32_t bit) { return (cpsr & bit) != 0 ? "masked" : "open"; };
  const auto state = [control](uint32_t bit) { return (control & bit) != 0 ? "on" : "off"; };
  report("cpu mode=%s irq=%s fiq=%s abort=%s mmu=%s dcache=%s icache=%s", mode_name(cpsr),
         mask(PSR_I), mask(PSR_F), mask(PSR_A), state(SCTLR_M), state(SCTLR_C), state(SCTLR_I));
}

const char* text_property(const void* tree, int node, const char* name) {
  return static_cast<const char*>(fdt_getprop(tree, node, name, nullptr));
}

void report_tree(const void* tree) {
  point_stack_guard_slot();
  // r2 is whatever the loader passed and need not point to a tree. The tree's lines are then left
  // out, and "done" still follows.
  if (!tree || fdt_check_header(tree) != 0) return;
  report("tree size=%x reservations=%x", fdt_totalsize(tree), fdt_num_mem_rsv(tree));

  const int chosen = fdt_path_offset(tree, "/chosen");
  if (const char* line = text_property(tree, chosen, "bootargs")) report("bootargs %s", line);
  report_firmware(tree, chosen);
}

}  // namespace

// Numbers in the report are hexadecimal.
extern "C" [[noreturn]] void probe_main(uint32_t r0, uint32_t r1, uint32_t r2,
                                        const uint8_t* self) {
  report("entry r0=%x r1=%x r2=%x address=%x", r0, r1, r2, address_of(self));
  report_processor();

  // Before the guard slot is written, which is the probe's only change to itself.
  const auto size = load_little_endian<uint32_t>(self + probe_size_offset);
  report("self size=%x checksum=%08x", size, probe_checksum({self, size}));

  report_tree(pointer_to(r2));
  report("done");
  stop_machine();
}
