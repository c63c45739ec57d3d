#include "boot/xz/arm_filter.h"

#include "include/address.h"

void undo_arm_filter(WritableBytes block) {
  constexpr size_t instruction_size = 4;
  constexpr size_t pc_lead = 8;        // How far ahead of an instruction it reads the pc.
  constexpr uint8_t bl_opcode = 0xeb;  // The top byte; the three below it count words.

  // By bytes, since a block may start at any address.
  const size_t size = align_down(block.size(), instruction_size);
  for (size_t offset = 0; offset != size; offset += instruction_size) {
    uint8_t* const instruction = &block[offset];
    if (instruction[3] != bl_opcode) continue;

    const uint32_t target = instruction[0] | instruction[1] << 8 | instruction[2] << 16;
    const uint32_t distance = target - static_cast<uint32_t>((offset + pc_lead) / instruction_size);
    instruction[0] = static_cast<uint8_t>(distance);
    instruction[1] = static_cast<uint8_t>(distance >> 8);
    instruction[2] = static_cast<uint8_t>(distance >> 16);
  }
}
