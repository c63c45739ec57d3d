/* Where the UEFI stub joins the start-up flow; include/handover.h has the contract.  The stub has
   placed the kernel clear of the image, so nothing has to be found or moved. */

#include "boot/asm/cp15.inc"
#include "boot/asm/flow.inc"

        .equ    no_machine_id, 0xffffffff

tree_end        .req r5

        .section .head.handover, "ax"

/* In: r0 = kernel address, r1 = device tree, r2 = its size.  Never returns. */
routine uefi_handover_entry
        mov         kernel_address, r0
        mov         device_tree, r1
        add         tree_end, r1, r2

        /* This code is still run after the data cache has gone off. */
        run_address r0, cpu_cache_dispatch
        adr         r1, handover_stack_end
        bl          caches_clean_range

        /* System mode has no SPSR to hold boot_cpu_mode: go on in SVC mode, masks unchanged. */
        mrs         r0, cpsr
        and         r1, r0, #PSR_MODE
        cmp         r1, #MODE_SYS
        eoreq       r0, r0, #(MODE_SYS ^ MODE_SVC)
        msreq       cpsr_c, r0
        msr         spsr_cxsf, r0               /* boot_cpu_mode */

        cmp         r1, #MODE_HYP
        bne         .Lbelow_hyp
        cp15_read   r0, HSCTLR
        tst         r0, #SCTLR_M
        beq         .Lhyp_without_mmu

        /* Stay in HYP mode and decode under the firmware's mapping. */
        bic         r0, r0, #SCTLR_TE
        cp15_write  r0, HSCTLR
        run_address r0, hyp_reentry_vector_table
        cp15_write  r0, HVBAR
        armv7       isb
        b           .Ljoin

        /* Decode in SVC mode under a section map, as after a boot loader. */
.Lhyp_without_mmu:
        mov         r9, kernel_address
        bl          hyp_stub_setup
        orr         kernel_address, r9, #caches_off_flag
        drop_from_hyp_to_svc
        mov         r0, #MODE_HYP
        msr         spsr_cxsf, r0               /* boot_cpu_mode */
        b           .Ljoin

.Lbelow_hyp:
        cp15_read   r0, SCTLR
        tst         r0, #SCTLR_M
        orreq       kernel_address, kernel_address, #caches_off_flag

        /* The kernel reads the tree with the data cache off. */
.Ljoin:
        mov         r0, device_tree
        mov         r1, tree_end
        bl          caches_clean_range

        set_stack   handover_stack_end
        mov         machine_id, #no_machine_id
        b           fixup_and_decompress
end_routine uefi_handover_entry

handover_stack_end:
        .word       stack_end - handover_stack_end
