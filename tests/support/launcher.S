/* The least boot loader, for a bare machine: runs from address 0, takes a mode, sets three
   registers and jumps.  It is also the semihosting host that a user-mode entry relies on. */

#include "boot/asm/macros.inc"

        .section .start, "ax"

label program_start
        b       reset
        b       .
        b       supervisor_call
        .rept   5
        b       .
        .endr

/* Filled in by the test. */
control_byte:   .word   0       /* For the CPSR; 0 keeps the mode of the reset. */
registers:      .word   0, 0, 0, 0      /* r0, r1, r2, pc */

reset:
        ldr     r0, control_byte
        cmp     r0, #0
        msrne   cpsr_c, r0
        adr     r0, registers
        ldmia   r0, {r0-r2, pc}

/* EnterSVC alone: goes on behind the call, in SVC mode. */
supervisor_call:
        ldr     sp, [lr, #-4]
        bic     sp, sp, #0xff000000
        ldr     r1, =0x123456
        cmp     sp, r1
        cmpeq   r0, #0x17
        bne     .
        return
