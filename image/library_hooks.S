/* What libfdt and libgcc expect of the program that links them. */

#include "boot/asm/macros.inc"

        .section .rodata.stack_guard, "a"
        .balign 4

/* There is no source of chance this early.  These bytes at least end any string copy. */
label __stack_chk_guard
        .byte   0x00, '\r', '\n', 0xff

        .text

/* See include/device_tree.h.  Needs no stack.  Changes r0, r1 and r12. */
routine point_stack_guard_slot
        follow_distance r0, .Lguard_slot
        follow_distance r1, .Lguard
        str     r1, [r0]
        return
end_routine point_stack_guard_slot

.Lguard_slot:
        .word   __stack_chk_guard(GOT_PREL)
.Lguard:
        .word   __stack_chk_guard - .

label __stack_chk_fail
        b       report_buffer_overflow

label __aeabi_idiv0
label __aeabi_ldiv0
        b       report_division_by_zero
