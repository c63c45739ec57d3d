/* The PE32 header.  Every file offset equals its address in memory, so the firmware loads the same
   bytes at the same distances as a boot loader does, and needs no relocations. */

#include "boot/asm/macros.inc"
#include "include/layout.h"

        .equ    MACHINE_ARMTHUMB_MIXED, 0x01c2
        .equ    MAGIC_PE32, 0x010b
        .equ    SUBSYSTEM_EFI_APPLICATION, 10

        .equ    FILE_EXECUTABLE_IMAGE, 0x0002
        .equ    FILE_LINE_NUMS_STRIPPED, 0x0004
        .equ    FILE_32BIT_MACHINE, 0x0100
        .equ    FILE_DEBUG_STRIPPED, 0x0200

        .equ    SCN_CODE, 0x00000020
        .equ    SCN_INITIALIZED_DATA, 0x00000040
        .equ    SCN_EXECUTE, 0x20000000
        .equ    SCN_READ, 0x40000000
        .equ    SCN_WRITE, 0x80000000

        .equ    section_header_size, 40
        .equ    data_directories, 6             /* Enough to hold a signature's entry. */

.macro section_header name, start, memory_size, file_size, characteristics
        .ascii  "\name"
        .balign 8, 0
        .word   \memory_size                    /* VirtualSize */
        .word   \start                          /* VirtualAddress */
        .word   \file_size                      /* SizeOfRawData */
        .word   \start                          /* PointerToRawData */
        .word   0, 0                            /* PointerToRelocations, PointerToLinenumbers */
        .short  0, 0                            /* NumberOfRelocations, NumberOfLinenumbers */
        .word   \characteristics
.endm

        .section .header.pe, "ax"

label pe_header
        .ascii  "PE\0\0"
        .short  MACHINE_ARMTHUMB_MIXED
        .short  (.Lsections_end - .Lsections) / section_header_size
        .word   0                               /* TimeDateStamp */
        .word   0, 0                            /* PointerToSymbolTable, NumberOfSymbols */
        .short  .Lsections - .Loptional_header  /* SizeOfOptionalHeader */
        .short  FILE_EXECUTABLE_IMAGE | FILE_LINE_NUMS_STRIPPED | FILE_32BIT_MACHINE | \
                FILE_DEBUG_STRIPPED

.Loptional_header:
        .short  MAGIC_PE32
        .byte   2, 20                           /* LinkerVersion */
        .word   pe_text_size                    /* SizeOfCode */
        .word   pe_data_memory_size             /* SizeOfInitializedData */
        .word   0                               /* SizeOfUninitializedData */
        .word   uefi_image_entry                /* AddressOfEntryPoint */
        .word   code_offset                     /* BaseOfCode */
        .word   data_start                      /* BaseOfData */
        .word   0                               /* ImageBase */
        .word   page_size                       /* SectionAlignment */
        .word   file_alignment                  /* FileAlignment */
        .short  0, 0                            /* OperatingSystemVersion */
        .short  3, 0                            /* ImageVersion */
        .short  0, 0                            /* SubsystemVersion */
        .word   0                               /* Win32VersionValue */
        .word   pe_image_size                   /* SizeOfImage */
        .word   code_offset                     /* SizeOfHeaders */
        .word   0                               /* CheckSum */
        .short  SUBSYSTEM_EFI_APPLICATION
        .short  0                               /* DllCharacteristics */
        .word   0, 0                            /* SizeOfStackReserve, SizeOfStackCommit */
        .word   0, 0                            /* SizeOfHeapReserve, SizeOfHeapCommit */
        .word   0                               /* LoaderFlags */
        .word   data_directories                /* NumberOfRvaAndSizes */
        .fill   data_directories, 8, 0

.Lsections:
        section_header .text, code_offset, pe_text_size, pe_text_size, \
                (SCN_CODE | SCN_EXECUTE | SCN_READ)
        section_header .data, data_start, pe_data_memory_size, pe_data_file_size, \
                (SCN_INITIALIZED_DATA | SCN_READ | SCN_WRITE)
.Lsections_end:

        armv7   nop
        armv7   nop
