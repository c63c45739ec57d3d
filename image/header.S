/* The first 64 bytes, which are at once ARM code, a header for boot loaders and a DOS header; and
   the tag table, which tells a boot loader how to plan memory.  The image reads neither. */

#include "boot/asm/macros.inc"
#include "include/layout.h"

        .equ    mz_operand, 0x4d000     /* An EOR of r5 with this starts with the bytes "MZ". */
        .equ    boot_magic, 0x016f2818
        .equ    endian_marker, 0x04030201
        .equ    table_magic, 0x45454545
        .equ    kernel_size_tag, 0x5a534c4b     /* "KLSZ" */

        /* For the linker script and the packer. */
        .global code_offset, page_size, file_alignment, stack_size, decoder_heap_size, kernel_room

        .section .header.boot, "ax"

label image_start
        eor     r5, r5, #mz_operand
        eor     r5, r5, #mz_operand
        .rept   6
        mov     r0, r0
        .endr
        b       image_entry

label boot_header
        .word   boot_magic
        .word   image_start
        .word   image_end
        .word   endian_marker
        .word   table_magic
        .word   tag_table                       /* table_offset */

        .word   pe_header                       /* e_lfanew */

        .section .tag_table, "a"
        .balign 4

label tag_table
        .word   (.Ltag_end - tag_table) / 4
        .word   kernel_size_tag
        .word   payload_size_word               /* payload_size_offset */
        .word   kernel_bss_size
        .word   kernel_offset
        .word   decoder_heap_size
.Ltag_end:
        .word   0
