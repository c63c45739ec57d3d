/* The start-up flow, from a boot loader's jump to the decoded kernel.  Each routine runs on into
   the next; kernel_entry.S has the last steps. */

#include "boot/asm/flow.inc"
#include "include/layout.h"

        .equ    privileged_mode_bits, 3         /* Both are clear in user mode alone. */
        .equ    angel_svc, 0x123456
        .equ    angel_SWIreason_EnterSVC, 0x17

        .equ    ram_start_granule, 128 * MiB
        .equ    early_cache_margin, section_map_size + MiB

/* The copy starts up to relocation_gap above the kernel.  The code that is still run from the old
   place once the copy is made must end within safe_after_copy; the linker script checks that. */
        .equ    relocation_gap, 0x900
        .equ    copy_alignment, 0x100
        .equ    copy_step, 32
        .equ    safe_after_copy, relocation_gap - copy_alignment
        .global safe_after_copy

/* r0 = the size of the decoded kernel.  Its word has no alignment.  Changes r1, r2 and r12. */
.macro read_kernel_size
        follow_distance r1, layout_payload_size_word
        ldrb    r0, [r1]
        .irp    byte, 1, 2, 3
        ldrb    r2, [r1, #\byte]
        orr     r0, r0, r2, lsl #(8 * \byte)
        .endr
.endm

        .section .head.start_up, "ax"

/* Settles on SVC mode with IRQ and FIQ masked, from any mode.
   In: r1 = machine id, r2 = device tree.  FIQ mode has its own r8 to r12, so nothing is kept in
   those until the mode has changed. */
entry_cpsr      .req r5
entry_tree      .req r6
routine image_entry
        mrs     entry_cpsr, cpsr
        bl      hyp_stub_setup
        mov     machine_id, r1
        mov     entry_tree, r2

        tst     entry_cpsr, #privileged_mode_bits
        moveq   r0, #angel_SWIreason_EnterSVC
        svceq   #angel_svc

        compare_with_hyp cpsr
        msrne   cpsr_c, #(MODE_SVC | PSR_I | PSR_F)
        bne     1f
        drop_from_hyp_to_svc

1:      msr     spsr_cxsf, entry_cpsr           /* boot_cpu_mode */
        mov     device_tree, entry_tree
end_routine image_entry

        .balign 32, 0                           /* A zero word does nothing. */

/* Finds the start of RAM, and switches the caches on now if the section map, which goes directly
   below the kernel, is sure to miss what is left to run. */
routine choose_kernel_address
        set_stack layout_stack_end
        bl      point_stack_guard_slot
        and     r0, pc, #-ram_start_granule
        mov     r1, device_tree
        bl      validate_ram_start
        add     kernel_address, r0, #kernel_offset

        adr     r0, .Lcache_decision
        ldr     r1, layout_early_cache_headroom
        add     r1, r1, r0
        cmp     r0, kernel_address              /* Is the kernel at or below this code, */
        cmplo   kernel_address, r1              /* or well above the bss? */
.Lcache_decision:
        orrlo   kernel_address, kernel_address, #caches_off_flag
        blhs    caches_enable
end_routine choose_kernel_address

/* Goes on in place if the kernel will not overwrite what is left to run; otherwise moves all of
   that above the kernel and starts again there. */
kernel_end      .req r0
routine relocation_check
        set_stack layout_stack_end
        read_kernel_size
        add     kernel_end, kernel_address, r0

        add     r1, sp, #(decoder_heap_size + section_map_size)
        cmp     kernel_address, r1              /* Kernel and section map above the heap? */
        bhs     fixup_and_decompress
        adr     r1, fixup_and_decompress
        cmp     kernel_end, r1                  /* Kernel below the code still needed? */
        bls     fixup_and_decompress
end_routine relocation_check

source          .req r5
delta           .req r6
from            .req r6
to              .req r9
routine relocate_image
        add     to, kernel_end, #relocation_gap
        bic     to, to, #(copy_alignment - 1)
        adr     source, relocation_check
        bic     source, source, #(copy_step - 1)

        /* The kernel will overwrite the stub's vectors where they are now. */
        compare_with_hyp spsr
        bne     1f
        run_address r0, hyp_stub_vector_table
        sub     r0, r0, source
        add     r0, r0, to
        bl      hyp_stub_set_vector_base

1:      adr     r0, layout_stack_end
        ldr     r1, layout_image_end
        add     r0, r0, r1
        sub     r0, r0, source
        add     r0, r0, #(copy_step - 1)
        bic     r0, r0, #(copy_step - 1)
        add     from, source, r0
        add     to, to, r0

        /* Downwards, because the copy may overlap the upper part of the image. */
2:      ldmdb   from!, {r0-r3, r10-r12, lr}
        stmdb   to!, {r0-r3, r10-r12, lr}
        cmp     from, source
        bhi     2b

        sub     delta, to, source
        mov     r0, to
        add     r1, sp, delta
        bl      caches_clean_range
        adr     r0, relocation_check
        add     pc, r0, delta
end_routine relocate_image

/* Makes the image's data usable where it now lies, and decodes the kernel.  The UEFI hand-over
   joins here, with the state of flow.inc set and sp at stack_end. */
load_offset     .req r0
bss_cursor      .req r2
bss_limit       .req r3
got_cursor      .req r5
got_limit       .req r6
routine fixup_and_decompress
        adr     r0, layout_words
        ldmia   r0, {r1, bss_cursor, bss_limit, got_cursor, got_limit}
        sub     load_offset, r0, r1
        .irp    bound, bss_cursor, bss_limit, got_cursor, got_limit
        add     \bound, \bound, load_offset
        .endr

        /* The stack guard's slot comes out wrong, having been set already; libfdt, its only
           reader, is not called again. */
1:      cmp     got_cursor, got_limit
        ldrlo   r1, [got_cursor]
        addlo   r1, r1, load_offset
        strlo   r1, [got_cursor], #4
        blo     1b

        mov     r1, #0
2:      cmp     bss_cursor, bss_limit
        strlo   r1, [bss_cursor], #4
        blo     2b

        tst     kernel_address, #caches_off_flag
        bic     kernel_address, kernel_address, #caches_off_flag
        blne    caches_enable

        mov     r0, kernel_address
        mov     r1, sp
        add     r2, sp, #decoder_heap_size
        mov     r3, machine_id
        bl      unpack_kernel

        read_kernel_size
        add     r1, kernel_address, r0
        mov     r0, kernel_address
        bl      caches_clean_range
        b       leave_for_kernel
end_routine fixup_and_decompress

/* Where the link put things: first link addresses, then distances, which need no fix-up. */
label layout_words
        .word   layout_words
        .word   bss_start
        .word   bss_end
        .word   got_start
        .word   got_end
layout_stack_end:
        .word   stack_end - layout_stack_end
layout_image_end:
        .word   image_end - layout_stack_end
layout_early_cache_headroom:
        .word   bss_end - relocation_check + early_cache_margin
layout_payload_size_word:
        .word   payload_size_word - layout_payload_size_word
label layout_words_end
