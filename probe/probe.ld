/* A flat program such as the probe kernel: one piece, linked at 0 and run anywhere. */

ENTRY(program_start)

SECTIONS
{
  .header 0 : { KEEP(*(.start)) }
  .text : { *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .got : { *(.got.plt .got) }
  .data : { *(.data .data.* .bss .bss.*) }
  probe_size = ABSOLUTE(.);

  /DISCARD/ : { *(.ARM.exidx* .note.* .comment) }
}
