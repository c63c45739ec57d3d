// The processor's status and control bits under ARM's names, and the registers that C++ reads.
#pragma once

#include "include/constant.h"

// CPSR and SPSR.
CONSTANT(PSR_MODE, 0x1f);
CONSTANT(PSR_F, 1 << 6);  // FIQ masked
CONSTANT(PSR_I, 1 << 7);  // IRQ masked
CONSTANT(PSR_A, 1 << 8);  // asynchronous aborts masked

CONSTANT(MODE_SVC, 0x13);
CONSTANT(MODE_HYP, 0x1a);
CONSTANT(MODE_SYS, 0x1f);

// SCTLR, and HSCTLR where it has the same bit.
CONSTANT(SCTLR_M, 1 << 0);        // MMU or protection unit
CONSTANT(SCTLR_A, 1 << 1);        // alignment faults
CONSTANT(SCTLR_C, 1 << 2);        // data cache
CONSTANT(SCTLR_W, 1 << 3);        // write buffer
CONSTANT(SCTLR_P, 1 << 4);        // ARMv4: 32-bit exception handlers
CONSTANT(SCTLR_D, 1 << 5);        // ARMv4: 32-bit data addresses
CONSTANT(SCTLR_CP15BEN, 1 << 5);  // ARMv7: the CP15 forms of the barriers
CONSTANT(SCTLR_ITD, 1 << 7);      // IT instruction restricted
CONSTANT(SCTLR_SED, 1 << 8);      // SETEND disabled
CONSTANT(SCTLR_I, 1 << 12);       // instruction cache
CONSTANT(SCTLR_RR, 1 << 14);      // round-robin replacement
CONSTANT(SCTLR_WXN, 1 << 19);     // writable memory is not executable
CONSTANT(SCTLR_UWXN, 1 << 20);    // the same for memory that user mode may write
CONSTANT(SCTLR_U, 1 << 22);       // unaligned access
CONSTANT(SCTLR_TRE, 1 << 28);     // TEX remap
CONSTANT(SCTLR_TE, 1 << 30);      // exceptions are taken in Thumb state

// ID_MMFR0: which virtual memory system the processor has; 0 for none.
CONSTANT(ID_MMFR0_VMSA, 0xf);

#ifndef __ASSEMBLER__

uint32_t read_cpsr();
uint32_t read_sctlr();
uint32_t read_hsctlr();  // Traps outside HYP mode.
uint32_t read_id_mmfr0();

constexpr bool is_hyp_mode(uint32_t cpsr) { return (cpsr & PSR_MODE) == MODE_HYP; }

// The control register that governs the current mode.
inline uint32_t read_control_register() {
  return is_hyp_mode(read_cpsr()) ? read_hsctlr() : read_sctlr();
}

#endif
