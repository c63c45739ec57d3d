/* Switching the MMU or protection unit and the data cache off, for each processor family.  The
   instruction cache stays as it is. */

#include "boot/cache/table.inc"

zero            .req r0

/* Clears bits of SCTLR, and sets up zero for the invalidation that follows. */
.macro switch_off bits
        cp15_read   r0, SCTLR
        bic         r0, r0, #\bits
        cp15_write  r0, SCTLR
        mov         zero, #0
.endm

        .section .head.cache_disable, "ax"

/* What must reach memory has been through caches_clean_range.  Changes r0-r3, r9, r12 and the
   flags; the routines below change only r0. */
routine caches_disable
        dispatch    off_op
end_routine caches_disable

/* mmu_v7_flush has made the barriers usable. */
routine mmu_v7_disable
        switch_off  (SCTLR_M | SCTLR_C)
        cp15_write  zero, TLBIALL
        cp15_write  zero, BPIALL
        cp15_write  zero, CP15DSB
        cp15_write  zero, CP15ISB
        return
end_routine mmu_v7_disable

routine mmu_v4_disable
        switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write  zero, INVALIDATE_BOTH_CACHES
        cp15_write  zero, TLBIALL
        return
end_routine mmu_v4_disable

routine mpu_v4_disable
        switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write  zero, DRAIN_WRITE_BUFFER
        cp15_write  zero, INVALIDATE_DCACHE
        cp15_write  zero, INVALIDATE_ICACHE
        return
end_routine mpu_v4_disable

routine mpu_v3_disable
        switch_off  (SCTLR_M | SCTLR_C | SCTLR_W)
        cp15_write  zero, INVALIDATE_UNIFIED_CACHE
        return
end_routine mpu_v3_disable
