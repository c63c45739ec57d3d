/* Assembled by the packer, which supplies kernel.xz and kernel_size. */

        .section .payload, "a"
        .global payload_start, payload_size_word, payload_end

payload_start:
        .incbin "kernel.xz"
payload_size_word:
        .4byte  kernel_size
payload_end:
