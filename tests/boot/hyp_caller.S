/* Runs from address 0 in HYP mode, makes every call of an image's hypervisor stub from SVC mode,
   and stops the machine with what it saw in its results. */

#include "boot/asm/flow.inc"
#include "tests/support/semihosting.inc"

.macro call routine
        mov     lr, pc
        ldr     pc, \routine
.endm

        .section .start, "ax"

label program_start
        b       reset

/* Filled in by the test. */
setup:          .word   0
set_base:       .word   0
jump_to:        .word   0

results:        .word   0, 0, 0, 0, 0

reset:
        call    setup
        drop_from_hyp_to_svc

        mov     r0, #2
        armv7   hvc 0
        mov     r5, r0                  /* The answer to a bad call. */

        adr     r0, visit
        call    jump_to

        adr     r0, own_vectors
        call    set_base
        mov     r8, r0
        adr     r0, own_vectors
        sub     r9, r1, r0              /* 0 if r1 came back with the base. */
        armv7   hvc 0
        b       .

visit:
        mrs     r6, cpsr
        and     r6, r6, #PSR_MODE
        mov     r7, r0
        armv7   eret

finish:
        adr     r0, results
        stmia   r0, {r5-r9}
        stop_machine

hyp_vector_table own_vectors, hvc_from_hyp=., hvc_from_below=finish
