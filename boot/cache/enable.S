/* Switching the caches on, for each processor family. */

#include "boot/cache/section_map.inc"
#include "boot/cache/table.inc"

        .equ    DACR_ALL_MANAGER, 0xffffffff
        .equ    DACR_DOMAIN0_CLIENT, 0xfffffffd /* so that XN keeps prefetches off the devices */

        .equ    TTBCR_N, 7
        .equ    TTBCR_PD0, 1 << 4
        .equ    TTBCR_EAE, 1 << 31

        .equ    MPU_REGION_4GIB, 0x3f           /* base 0, the largest size, enabled */
        .equ    MPU_REGION7_BIT, 1 << 7
        .equ    MPU_REGION7_FULL_ACCESS, 3 << 14

        .equ    fetch_block_size, 32

caller          .req r12
zero            .req r2
vmsa            .req r11

        .section .head.cache_enable, "ax"

/* In: kernel_address, with caches_off_flag clear.  Changes r0-r3, r6, r9-r12, lr and the flags;
   so may every routine in this file. */
routine caches_enable
        dispatch    on_op
end_routine caches_enable

/* In: r0 = SCTLR to be, without M, C and W; section_map.  Changes r0 and r1. */
routine mmu_switch_on
        orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write  section_map, TTBR0
        mov         r1, #DACR_ALL_MANAGER
        cp15_write  r1, DACR
        b           1f

        /* These processors have no barrier.  The three instructions are fetched together, and the
           return depends on the read-back, so it cannot overtake the switch. */
        .balign     fetch_block_size
1:      cp15_write  r0, SCTLR
        cp15_read   r0, SCTLR
        sub         pc, lr, r0, lsr #32
end_routine mmu_switch_on

/* Builds the map in the format before ARMv7, and sets up caller and zero. */
.macro begin_v4_enable
        mov         caller, lr
        mov         cached_bits, #section_cached_v4
        bl          build_section_map
        mov         zero, #0
.endm

/* Switches the MMU on with further SCTLR bits, given as immediates, and returns to caller. */
.macro finish_v4_enable bits:vararg
        cp15_write  zero, DRAIN_WRITE_BUFFER
        cp15_write  zero, TLBIALL
        cp15_read   r0, SCTLR
        .irp        immediate, \bits
        orr         r0, r0, #\immediate
        .endr
        bl          mmu_switch_on
        cp15_write  zero, TLBIALL
        return      caller
.endm

routine mmu_v4_enable
        begin_v4_enable
        finish_v4_enable (SCTLR_I | SCTLR_RR), (SCTLR_P | SCTLR_D)
end_routine mmu_v4_enable

routine fa526_enable
        begin_v4_enable
        cp15_write  zero, INVALIDATE_BOTH_CACHES
        finish_v4_enable SCTLR_I
end_routine fa526_enable

routine mmu_v6_enable
        cp15_read   r0, SCTLR
        bic         r0, r0, #SCTLR_A
        orr         r0, r0, #SCTLR_U
        cp15_write  r0, SCTLR
        b           mmu_v4_enable
end_routine mmu_v6_enable

/* A processor with a protection unit in place of an MMU gets only its caches switched on. */
routine mmu_v7_enable
        enable_cp15_barriers
        mov         caller, lr
        cp15_read   vmsa, ID_MMFR0
        ands        vmsa, vmsa, #ID_MMFR0_VMSA
        movne       cached_bits, #section_cached_v7
        blne        build_section_map

        mov         zero, #0
        cp15_write  zero, CP15DSB
        cmp         vmsa, #0                    /* The flags hold this to the end. */
        beq         1f
        cp15_write  zero, TLBIALL

1:      cp15_read   r0, SCTLR
        bic         r0, r0, #SCTLR_TRE
        bic         r0, r0, #SCTLR_A
        orr         r0, r0, #(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
        orr         r0, r0, #(SCTLR_I | SCTLR_RR)
        orr         r0, r0, #SCTLR_U
        beq         2f

        /* Short descriptors, and TTBR0 for every address. */
        orr         r0, r0, #SCTLR_M
        cp15_read   r6, TTBCR
        bic         r6, r6, #TTBCR_EAE
        bic         r6, r6, #(TTBCR_PD0 | TTBCR_N)
        mov         r1, #DACR_DOMAIN0_CLIENT
        cp15_write  section_map, TTBR0
        cp15_write  r1, DACR
        cp15_write  r6, TTBCR

2:      cp15_write  zero, CP15ISB
        cp15_write  r0, SCTLR
        cp15_read   r0, SCTLR
        cp15_write  zero, CP15ISB
        return      caller
end_routine mmu_v7_enable

/* Makes region 7, which outranks the others, cover all memory: cached, buffered and open.
   \split is 1 where the instruction side has registers of its own. */
.macro open_region7 split
        mov         r0, #MPU_REGION_4GIB
        cp15_write  r0, MPU_D_REGION7
        .if \split
        cp15_write  r0, MPU_I_REGION7
        .endif

        mov         r0, #MPU_REGION7_BIT
        cp15_write  r0, MPU_D_CACHEABLE
        .if \split
        cp15_write  r0, MPU_I_CACHEABLE
        .endif
        cp15_write  r0, MPU_BUFFERABLE

        mov         r0, #MPU_REGION7_FULL_ACCESS
        .if \split
        cp15_write  r0, MPU_I_ACCESS
        .endif
        cp15_write  r0, MPU_D_ACCESS
.endm

routine mpu_v4_enable
        open_region7 split=1
        mov         zero, #0
        cp15_write  zero, DRAIN_WRITE_BUFFER
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, INVALIDATE_DCACHE
        cp15_read   r0, SCTLR
        orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D)
        orr         r0, r0, #SCTLR_I
        cp15_write  r0, SCTLR
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, INVALIDATE_DCACHE
        return
end_routine mpu_v4_enable

routine mpu_v3_enable
        open_region7 split=0
        mov         zero, #0
        cp15_write  zero, INVALIDATE_UNIFIED_CACHE
        cp15_read   r0, SCTLR
        orr         r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write  r0, SCTLR
        cp15_write  zero, INVALIDATE_UNIFIED_CACHE
        return
end_routine mpu_v3_enable
