/* Writing the data cache back and dropping stale instructions, for each processor family.  Only
   ARMv7 works by address; the others do their whole cache. */

#include "boot/cache/table.inc"
#include "include/layout.h"

        .equ    ID_MMFR1_L1_HARVARD, 0xf << 16  /* Not 0: there are whole-cache operations. */

/* CTR in the ARMv7 format: a line is 4 << DminLine bytes. */
        .equ    CTR_DMINLINE_SHIFT, 16
        .equ    CTR_DMINLINE_MASK, 0xf
        .equ    smallest_v7_line, 4

/* CTR before ARMv6: the data cache is 512 << size bytes, half as much again with M, and a line is
   8 << len bytes. */
        .equ    CTR_DSIZE_SHIFT, 18
        .equ    CTR_DSIZE_MASK, 7
        .equ    CTR_DM, 1 << 14
        .equ    CTR_DLEN_SHIFT, 12
        .equ    CTR_DLEN_MASK, 3
        .equ    smallest_v4_cache, 512
        .equ    smallest_v4_line, 8

        .equ    default_walk_size, 64 * KiB
        .equ    default_walk_stride, 32
        .equ    walk_alignment, 64

/* How the ARM940T class names a cache entry. */
        .equ    segment_step, 1 << 5
        .equ    last_segment, 7 * segment_step
        .equ    index_step, 1 << 26
        .equ    last_index, 63 * index_step

start           .req r0
end             .req r11
midr            .req r9
zero            .req r1

.macro return_if_caches_off
        tst         kernel_address, #caches_off_flag
        return_if   ne
.endm

/* \register = \unit << (a field of r2). */
.macro scale_by_field register, unit, shift, mask, scratch
        mov         \register, r2, lsr #\shift
        and         \register, \register, #\mask
        mov         \scratch, #\unit
        mov         \register, \scratch, lsl \register
.endm

        .section .head.cache_clean, "ax"

/* In: r0 = start, r1 = end (exclusive), kernel_address with its caches_off_flag.
   Changes r0-r3, r9-r12 and the flags; so may every routine in this file. */
routine caches_clean_range
        mov         end, r1
        dispatch    flush_op
end_routine caches_clean_range

line_size       .req r1
last_line       .req r11
routine mmu_v7_flush
        enable_cp15_barriers
        tst         kernel_address, #caches_off_flag
        bne         3f

        cp15_read   r2, ID_MMFR1
        tst         r2, #ID_MMFR1_L1_HARVARD
        beq         1f
        mov         zero, #0
        cp15_write  zero, CLEAN_INVALIDATE_DCACHE
        b           3f

1:      cp15_read   r2, CTR
        scale_by_field line_size, smallest_v7_line, CTR_DMINLINE_SHIFT, CTR_DMINLINE_MASK, r10
        sub         r2, line_size, #1
        bic         start, start, r2
        sub         last_line, end, #1
        bic         last_line, last_line, r2

        /* Compared before the step, so that the last line of all ends the walk too. */
2:      cp15_write  start, DCCIMVAC
        cmp         start, last_line
        add         start, start, line_size
        blo         2b

3:      mov         zero, #0
        cp15_write  zero, CP15DSB
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, CP15DSB
        cp15_write  zero, CP15ISB
        return
end_routine mmu_v7_flush

routine mmu_v6_flush
        mov         zero, #0
        tst         kernel_address, #caches_off_flag
        bne         1f
        cp15_write  zero, CLEAN_INVALIDATE_DCACHE
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, CLEAN_INVALIDATE_UNIFIED_CACHE
        b           2f
1:      cp15_write  zero, INVALIDATE_ICACHE
2:      cp15_write  zero, CP15DSB
        return
end_routine mmu_v6_flush

routine mmu_v5tej_flush
        return_if_caches_off
1:      cp15_read   APSR_nzcv, TEST_CLEAN_INVALIDATE_DCACHE
        bne         1b
        b           finish_flush
end_routine mmu_v5tej_flush

routine fa526_flush
        return_if_caches_off
        mov         zero, #0
        cp15_write  zero, CLEAN_INVALIDATE_DCACHE
        b           finish_flush
end_routine fa526_flush

segment         .req r2
cache_entry     .req r3
routine mpu_v4_flush
        return_if_caches_off
        mov         segment, #last_segment
1:      orr         cache_entry, segment, #last_index
2:      cp15_write  cache_entry, CLEAN_INVALIDATE_DCACHE_INDEX
        subs        cache_entry, cache_entry, #index_step
        bhs         2b
        subs        segment, segment, #segment_step
        bhs         1b
        b           finish_flush
end_routine mpu_v4_flush

/* How the three routines above end, once their data cache is clean. */
routine finish_flush
        mov         zero, #0
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, DRAIN_WRITE_BUFFER
        return
end_routine finish_flush

/* The cache writes through, so there is nothing to clean. */
routine mpu_v3_flush
        return_if_caches_off
        mov         zero, #0
        cp15_write  zero, INVALIDATE_UNIFIED_CACHE
        return
end_routine mpu_v3_flush

/* These processors share no operation that cleans.  Reading twice the cache's size of the image
   pushes every dirty line out. */
cursor          .req r1
walk_size       .req r3
stride          .req r11
routine mmu_v4_flush
        return_if_caches_off
        mov         walk_size, #default_walk_size
        mov         stride, #default_walk_stride
        cp15_read   r2, CTR
        cmp         r2, midr                    /* What is read where there is no CTR. */
        beq         1f
        scale_by_field walk_size, (2 * smallest_v4_cache), CTR_DSIZE_SHIFT, CTR_DSIZE_MASK, r1
        tst         r2, #CTR_DM
        addne       walk_size, walk_size, walk_size, lsr #1
        scale_by_field stride, smallest_v4_line, CTR_DLEN_SHIFT, CTR_DLEN_MASK, r1

1:      bic         cursor, pc, #(walk_alignment - 1)
2:      ldr         r2, [cursor], stride
        subs        walk_size, walk_size, stride
        bne         2b

        mov         zero, #0
        cp15_write  zero, INVALIDATE_ICACHE
        cp15_write  zero, INVALIDATE_DCACHE
        cp15_write  zero, DRAIN_WRITE_BUFFER
        return
end_routine mmu_v4_flush
