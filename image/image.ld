/* The image, linked at 0 so that a file offset is also an address.  The sizes named here come from
   include/layout.h by way of header.S. */

ENTRY(image_start)

SECTIONS
{
  .header 0 : {
    KEEP(*(.header.boot))
    KEEP(*(.header.pe))
  }

  .text code_offset : {
    /* The head.  The UEFI hand-over cleans from the dispatcher to its own end. */
    *(.head.start_up)
    *(.head.cache_dispatch)
    *(.head.cache_disable)
    *(.head.cache_clean)
    cache_clean_end = .;
    *(.head.kernel_entry)
    *(.head.handover)
    *(.head.cache_enable)
    *(.head.section_map)
    *(.head.hyp_stub)

    /* The only code that waits for the GOT fix-up; check-relocations holds the rest to that. */
    decompressor_start = .;
    *libdecompressor.a:*(.text .text.*)
    decompressor_end = .;

    *(.text .text.*)
  }

  .tag_table : { KEEP(*(.tag_table)) }

  .rodata : {
    *(.rodata .rodata.*)
    /* Nothing would run these; they are kept so that check-relocations refuses them. */
    KEEP(*(.init_array .init_array.*))
  }

  .payload : { *(.payload) }

  .got ALIGN(page_size) : {
    data_start = .;
    got_start = .;
    *(.got.plt .got)
    got_end = .;
  }

  /* All of the stub's variables are in the file: the bss is not cleared until it has finished. */
  .data : {
    *(.data .data.*)
    *(EXCLUDE_FILE(*libdecompressor.a:*) .bss*)
    BYTE(0)  /* Makes this a stored section even when all before is zero. */
    . = ALIGN(ABSOLUTE(.), file_alignment);
    image_end = .;
  }

  .bss (NOLOAD) : {
    bss_start = .;
    *(.bss*)
    . = ALIGN(8);
    bss_end = .;
  }

  .stack (NOLOAD) : {
    . += stack_size;
    stack_end = .;
  }

  .decoder_heap (NOLOAD) : {
    decoder_heap = .;
    . += decoder_heap_size;
    decoder_heap_end = .;
  }

  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .eh_frame .note.* .comment) }
}

/* The heap is part of .data, so under UEFI the firmware gives it to the image. */
pe_text_size = ABSOLUTE(data_start) - code_offset;
pe_data_file_size = ABSOLUTE(image_end) - ABSOLUTE(data_start);
pe_data_memory_size = ALIGN(ABSOLUTE(decoder_heap_end) - ABSOLUTE(data_start), file_alignment);
pe_image_size = ALIGN(ABSOLUTE(decoder_heap_end), page_size);

ASSERT(boot_header == 0x24 && pe_header == 0x40, "a header is not at its fixed offset")
ASSERT(image_entry == code_offset, "image_entry is not first in the code")
ASSERT(ABSOLUTE(hyp_stub_vector_table) % 32 == 0 && ABSOLUTE(hyp_reentry_vector_table) % 32 == 0,
       "a HYP vector table is not on a 32-byte boundary")
ASSERT(ABSOLUTE(cache_clean_end) - ABSOLUTE(fixup_and_decompress) <= safe_after_copy,
       "the relocated copy could overwrite the code that has yet to clean it")
