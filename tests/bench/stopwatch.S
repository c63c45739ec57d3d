/* Laid over the first bytes of a kernel: stops the machine with the time of its entry. */

#include "boot/asm/macros.inc"
#include "tests/bench/stopwatch.inc"

        .section .start, "ax"

label program_start
        stop_with_time
