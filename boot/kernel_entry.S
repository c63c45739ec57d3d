/* The last steps into the kernel.  They run with the data cache off, so they lie in the range that
   the UEFI hand-over cleans. */

#include "boot/asm/cp15.inc"
#include "boot/asm/flow.inc"

        .section .head.kernel_entry, "ax"

/* Switches the MMU and the data cache off, and enters the kernel: in HYP mode if the image was. */
routine leave_for_kernel
        bl          caches_disable
        compare_with_hyp spsr
        bne         jump_to_kernel

        /* If the flow never left HYP mode, the vectors are in place already, and the HVC inside
           this call is the one that enters the kernel. */
        adr         r0, hyp_reentry_vector_table
        bl          hyp_stub_set_vector_base
        armv7       hvc 0
end_routine leave_for_kernel

hyp_vector_table hyp_reentry_vector_table, \
        hvc_from_hyp=jump_to_kernel_from_hyp, hvc_from_below=jump_to_kernel

routine jump_to_kernel
        mov         r0, #0
        mov         r1, machine_id
        mov         r2, device_tree
        mov         pc, kernel_address
end_routine jump_to_kernel

/* The kernel was decoded under the firmware's HYP mapping, which caches_disable does not reach. */
routine jump_to_kernel_from_hyp
        cp15_read   r0, HSCTLR
        bic         r0, r0, #(SCTLR_M | SCTLR_C)
        cp15_write  r0, HSCTLR
        armv7       isb
        b           jump_to_kernel
end_routine jump_to_kernel_from_hyp
