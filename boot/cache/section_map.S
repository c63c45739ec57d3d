/* The flat translation that an MMU needs before it will let the data cache work. */

#include "boot/asm/flow.inc"
#include "boot/cache/section_map.inc"
#include "include/layout.h"

        .equ    section_bits, 20
        .equ    section_size, 1 << section_bits
        .equ    table_alignment_bits, 14
        .equ    window_alignment_bits, 18
        .equ    window_size, 256 * MiB

base            .req r0
entry           .req r1
code_bits       .req r2
window_start    .req r9
window_end      .req r10

.macro store_entry condition
        str\condition entry, [section_map, base, lsr #(section_bits - 2)]
.endm

        .section .head.section_map, "ax"

/* Maps every MiB to itself, in a table directly below the kernel.  Cached are a window from the
   table upwards, which is taken to be RAM, and the running code; the rest may be devices.
   In: kernel_address, cached_bits.  Out: section_map.  Changes r0-r2, r9, r10 and the flags. */
routine build_section_map
        sub     section_map, kernel_address, #section_map_size
        clear_low_bits section_map, section_map, table_alignment_bits
        clear_low_bits window_start, section_map, window_alignment_bits
        add     window_end, window_start, #window_size  /* If this wraps, the window is empty. */

        mov     base, #0
1:      orr     entry, base, #SECTION_AP_FULL
        cmp     base, window_start
        cmphs   window_end, base
        orrhi   entry, entry, cached_bits
        orrls   entry, entry, #section_uncached
        store_entry
        adds    base, base, #section_size
        bcc     1b

        /* The code may run on into the next MiB, if there is one. */
        orr     code_bits, cached_bits, #SECTION_AP_FULL
        orr     code_bits, code_bits, #SECTION_B
        clear_low_bits base, pc, section_bits
        orr     entry, base, code_bits
        store_entry
        adds    base, base, #section_size
        orr     entry, base, code_bits
        store_entry cc
        return
end_routine build_section_map
