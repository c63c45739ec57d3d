/* Which cache routines serve which processor. */

#include "boot/cache/table.inc"

.macro cpu_cache_ops_entry id_match, id_mask, operations:vararg
        .word   \id_match, \id_mask
        .irp    operation, \operations
        .ifc    \operation, none
        return
        .else
        b       \operation
        .endif
        .endr
.endm

        .section .head.cache_dispatch, "ax"

/* Runs slot r3 of the first entry that matches MIDR, with MIDR in r9.  Changes r1, r2 and r12. */
routine cpu_cache_dispatch
        adr         r12, cpu_cache_ops_table
        cp15_read   r9, MIDR
1:      ldmia       r12, {r1, r2}
        eor         r1, r1, r9
        tst         r1, r2
        addeq       pc, r12, r3
        add         r12, r12, #cpu_cache_ops_entry_size
        b           1b
end_routine cpu_cache_dispatch

/*                  id_match    id_mask     on_op          off_op          flush_op */
label cpu_cache_ops_table
/* ARM, before ARM7 */
cpu_cache_ops_entry 0x41000000, 0xff00f000, none,          none,           none
/* ARM700, ARM710 */
cpu_cache_ops_entry 0x41007000, 0xfff8fe00, none,          none,           none
/* ARM720T, whose cache writes through */
cpu_cache_ops_entry 0x41807200, 0xffffff00, mmu_v4_enable, mmu_v4_disable, none
/* ARM740T */
cpu_cache_ops_entry 0x41007400, 0xff00ff00, mpu_v3_enable, mpu_v3_disable, mpu_v3_flush
/* ARM940T, ARM946E-S */
cpu_cache_ops_entry 0x41009400, 0xff00ff00, mpu_v4_enable, mpu_v4_disable, mpu_v4_flush
/* ARM926EJ-S */
cpu_cache_ops_entry 0x41069260, 0xff0ffff0, mmu_v4_enable, mmu_v4_disable, mmu_v5tej_flush
/* Every other ID in the ARM7 format; from here on, bits 19:16 are the architecture. */
cpu_cache_ops_entry 0x00007000, 0x0000f000, none,          none,           none
/* StrongARM SA-110, SA-1100 */
cpu_cache_ops_entry 0x4401a100, 0xffffffe0, mmu_v4_enable, mmu_v4_disable, mmu_v4_flush
/* StrongARM SA-1110 */
cpu_cache_ops_entry 0x6901b110, 0xfffffff0, mmu_v4_enable, mmu_v4_disable, mmu_v4_flush
/* Marvell ARMv5TE: variant 0, 0x69x; variant 1, 0x8xx; all others */
cpu_cache_ops_entry 0x56056900, 0xffffff00, mmu_v4_enable, mmu_v4_disable, mmu_v4_flush
cpu_cache_ops_entry 0x56158000, 0xfffff000, mmu_v4_enable, mmu_v4_disable, mmu_v5tej_flush
cpu_cache_ops_entry 0x56050000, 0xff0f0000, mmu_v4_enable, mmu_v4_disable, mmu_v5tej_flush
/* Faraday FA526 */
cpu_cache_ops_entry 0x66015261, 0xff01fff1, fa526_enable,  mmu_v4_disable, fa526_flush
/* Any ARMv4T, ARMv5TE, ARMv5TEJ */
cpu_cache_ops_entry 0x00020000, 0x000f0000, mmu_v4_enable, mmu_v4_disable, mmu_v4_flush
cpu_cache_ops_entry 0x00050000, 0x000f0000, mmu_v4_enable, mmu_v4_disable, mmu_v4_flush
cpu_cache_ops_entry 0x00060000, 0x000f0000, mmu_v4_enable, mmu_v4_disable, mmu_v5tej_flush
/* ARM11 with an ARMv6 ID */
cpu_cache_ops_entry 0x0007b000, 0x000ff000, mmu_v6_enable, mmu_v4_disable, mmu_v6_flush
/* The CPUID scheme: ARMv7 and later */
cpu_cache_ops_entry 0x000f0000, 0x000f0000, mmu_v7_enable, mmu_v7_disable, mmu_v7_flush
/* Everything else.  The search has no other end. */
cpu_cache_ops_entry 0x00000000, 0x00000000, none,          none,           none
