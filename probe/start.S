/* The probe kernel's first bytes.  It runs anywhere, and changes no state that it reports. */

#include "boot/asm/flow.inc"
#include "probe/probe.h"

        .global probe_bss_size                  /* The Makefile reads it. */

        .section .start, "ax"

label program_start
        b       1f

        /* Whoever appends bytes to the probe adds them to this word, at probe_size_offset. */
.Lsize: .word   probe_size

1:      adr     r3, program_start
        ldr     r4, .Lsize
        add     r4, r4, r3
        add     r4, r4, #probe_bss_size
        bic     sp, r4, #(stack_alignment - 1)
        b       probe_main
