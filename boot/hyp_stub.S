/* The least hypervisor that lets the image leave HYP mode to decode, and come back to enter the
   kernel.  A call is HVC with its number in r0 and its argument in r1. */

#include "boot/asm/cp15.inc"
#include "boot/asm/flow.inc"

        .equ    HYP_CALL_SET_VECTOR_BASE, 0
        .equ    HYP_CALL_JUMP, 1
        .equ    HYP_STUB_BAD_CALL, 0x0badca11

        .equ    HDCR_HPMN, 0x1f                 /* how many event counters the lower modes get */
        .equ    ID_PFR1_GIC, 0xf << 28          /* the GIC has system registers */
        .equ    ICC_HSRE_SRE, 1 << 0
        .equ    ICC_HSRE_ENABLE, 1 << 3

        .section .head.hyp_stub, "ax"

/* In HYP mode, installs the stub and leaves nothing trapped or virtualised; in any other mode,
   does nothing.  Changes r4, r7 and the flags. */
routine hyp_stub_setup
        compare_with_hyp cpsr, scratch=r4
        return_if   ne

        adr         r7, hyp_stub_vector_table
        cp15_write  r7, HVBAR

        mov         r7, #0
        cp15_write  r7, HCR
        cp15_write  r7, HCPTR
        cp15_write  r7, HSTR
        cp15_write  r7, HSCTLR

        cp15_read   r7, HDCR
        and         r7, r7, #HDCR_HPMN
        cp15_write  r7, HDCR

        /* Whoever ran only in HYP mode may never have given this register a sound value. */
        cp15_read   r7, SCTLR
        orr         r7, r7, #SCTLR_CP15BEN
        bic         r7, r7, #(SCTLR_ITD | SCTLR_SED)
        bic         r7, r7, #(SCTLR_WXN | SCTLR_UWXN)
        cp15_write  r7, SCTLR

        cp15_read   r7, MIDR
        cp15_write  r7, VPIDR
        cp15_read   r7, MPIDR
        cp15_write  r7, VMPIDR

        cp15_read   r7, ID_PFR1
        tst         r7, #ID_PFR1_GIC
        return_if   eq
        cp15_read   r7, ICC_HSRE
        orr         r7, r7, #(ICC_HSRE_SRE | ICC_HSRE_ENABLE)
        cp15_write  r7, ICC_HSRE
        armv7       isb

        /* The secure side may have fixed SRE at zero, and then ICH_HCR is not there. */
        cp15_read   r7, ICC_HSRE
        tst         r7, #ICC_HSRE_SRE
        return_if   eq
        mov         r7, #0
        cp15_write  r7, ICH_HCR
        return
end_routine hyp_stub_setup

/* In: r0 = the new HYP vector base.  Out: r0 = 0, r1 = that base. */
routine hyp_stub_set_vector_base
        mov         r1, r0
        mov         r0, #HYP_CALL_SET_VECTOR_BASE
        armv7       hvc 0
        return
end_routine hyp_stub_set_vector_base

/* In: r0 = an address to run in HYP mode.  Returns if that code makes an exception return. */
routine hyp_stub_jump_to
        mov         r1, r0
        mov         r0, #HYP_CALL_JUMP
        armv7       hvc 0
        return
end_routine hyp_stub_jump_to

hyp_vector_table hyp_stub_vector_table, hvc_from_hyp=., hvc_from_below=hyp_stub_hvc_handler

/* Changes only r0; the exception return restores the caller's flags. */
routine hyp_stub_hvc_handler
        cmp         r0, #HYP_CALL_SET_VECTOR_BASE
        bne         1f
        cp15_write  r1, HVBAR
        armv7       eret

1:      cmp         r0, #HYP_CALL_JUMP
        ldrne       r0, =HYP_STUB_BAD_CALL
        armv7       bxeq r1
        armv7       eret
end_routine hyp_stub_hvc_handler
