#include "boot/unpack.h"

#include "boot/char_out.h"
#include "boot/halt.h"
#include "boot/heap.h"
#include "boot/payload.h"

extern "C" const uint8_t payload_start[], payload_end[];

// Read by nothing but a debugger.
Address kernel_output;
uint32_t machine_id;

void unpack_kernel(Address output, Address heap_first, Address heap_limit, uint32_t machine) {
  kernel_output = output;
  heap_start = heap_first;
  heap_end = heap_limit;
  machine_id = machine;

  boot_text_out("Uncompressing Qelta...");
  const Bytes payload(&payload_start[0], &payload_end[0]);
  if (decode_xz_payload(payload, pointer_to(output), halt_with_message) != 0) {
    halt_with_message("decompressor returned an error");
  }
  boot_text_out(" done, booting the kernel.\n");
}
