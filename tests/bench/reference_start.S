#include "boot/asm/macros.inc"
#include "tests/bench/stopwatch.inc"

        .section .start, "ax"

label program_start
        mov     sp, #reference_stack_end
        bl      decode_with_liblzma
        stop_with_time
