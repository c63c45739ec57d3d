/*
 * Records the processor's state in a table for the kernel, in two halves: before the firmware's
 * boot services end, and after. Both halves share one block, reached through `installed_state`, so
 * the second function may run only after the first has succeeded.
 */
#include "uefi/cpu_state.h"

#include "include/processor.h"
#include "uefi/firmware/owned.h"
#include "uefi/kernel_tables.h"
#include "uefi/log.h"

namespace {

cpu_state_table* installed_state;

bool has_lpae() {
  // The field is signed, so the values above 7 count as less than none.
  constexpr uint32_t first_with_lpae = 5;
  constexpr uint32_t last_positive = 7;
  const uint32_t vmsa = read_id_mmfr0() & ID_MMFR0_VMSA;
  // The field has four bits, so 8 to 15 are negative and must fail even though they exceed 5.
  return vmsa >= first_with_lpae && vmsa <= last_positive;
}

}  // namespace

Status record_cpu_state_and_check() {
  const uint32_t cpsr = read_cpsr();
  const uint32_t control = read_control_register();
  stub_log(LEVEL_INFO "Entering in %s mode with MMU %sabled\n", is_hyp_mode(cpsr) ? "HYP" : "SVC",
           (control & SCTLR_M) != 0 ? "en" : "dis");

  PoolBlock<cpu_state_table> state;
  if (Status status = state.allocate(EfiLoaderData); failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: allocate_pool() failed\n");
    return status;
  }
  state->cpsr_before = cpsr;
  state->sctlr_before = control;

  if (Status status = install_table(QELTA_CPU_STATE_TABLE_GUID, state.get()); failed(status)) {
    stub_log(LEVEL_ERROR "ERROR: install_configuration_table() failed\n");
    return status;
  }

  if (!has_lpae()) {
    stub_log(LEVEL_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
    // The table is withdrawn while `state` still owns the block, so no entry is left pointing at
    // freed memory.
    remove_table(QELTA_CPU_STATE_TABLE_GUID);
    return EFI_UNSUPPORTED;
  }

  installed_state = state.release();
  return EFI_SUCCESS;
}

void record_cpu_state_after_exit() {
  // The block already exists, as nothing can be allocated once boot services have ended.
  installed_state->cpsr_after = read_cpsr();
  installed_state->sctlr_after = read_control_register();
}
