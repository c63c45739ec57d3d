/*
 * Runs ARM code in an emulator and steps in before each instruction. `run` starts the engine,
 * which calls `step` through a hook. `step` leaves ordinary instructions to the engine, but has
 * play_cp15 carry out coprocessor accesses and then moves pc past them. Those accesses work on the
 * map `cp15` and are logged in `operations`, so a test fills the map before a run and looks at
 * both afterwards.
 */
#include "tests/support/cpu.h"

#include <unicorn/unicorn.h>

#include <iterator>
#include <sstream>

namespace {

constexpr uint64_t most_steps = 50'000'000;
constexpr uint8_t garbage = 0xa5;

// By opc1, CRn, CRm and opc2, one hexadecimal digit each.
const std::map<uint32_t, std::string> cp15_names = {
    {0x0000, "MIDR"},        {0x0001, "CTR"},        {0x0005, "MPIDR"},
    {0x0011, "ID_PFR1"},     {0x0014, "ID_MMFR0"},   {0x0015, "ID_MMFR1"},
    {0x0100, "SCTLR"},       {0x0200, "c2"},         {0x0201, "c2i"},
    {0x0202, "TTBCR"},       {0x0300, "c3"},         {0x0500, "c5"},
    {0x0501, "c5i"},         {0x0670, "region7"},    {0x0671, "region7i"},
    {0x0700, "inv-unified"}, {0x0750, "inv-I"},      {0x0754, "ISB"},
    {0x0756, "BPIALL"},      {0x0760, "inv-D"},      {0x0770, "inv-I+D"},
    {0x07a4, "DSB"},         {0x07e0, "flush-D"},    {0x07e1, "flush-line"},
    {0x07e2, "flush-index"}, {0x07e3, "test-flush"}, {0x07f0, "flush-unified"},
    {0x0870, "TLBIALL"},     {0x4000, "VPIDR"},      {0x4005, "VMPIDR"},
    {0x4100, "HSCTLR"},      {0x4110, "HCR"},        {0x4111, "HDCR"},
    {0x4112, "HCPTR"},       {0x4113, "HSTR"},       {0x4c00, "HVBAR"},
    {0x4c95, "ICC_HSRE"},    {0x4cb0, "ICH_HCR"}};

void check(uc_err error) {
  if (error != UC_ERR_OK) throw std::runtime_error(uc_strerror(error));
}

int register_id(int reg) {
  // In the order of Cpu::Register from sp on: spsr is 17 and takes entry 4.
  constexpr int special[] = {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_CPSR,
                             UC_ARM_REG_SPSR};
  return reg < Cpu::sp ? UC_ARM_REG_R0 + reg : special[reg - Cpu::sp];
}

uint32_t field(uint32_t instruction, int low_bit, int bits) {
  return instruction >> low_bit & ((1U << bits) - 1);
}

}  // namespace

// The image is kept by reference for `at`, so it must outlive this object. Registers not listed
// here read as 0 until the test or the code sets them.
Cpu::Cpu(const Image& image, Address load_address, Address ram_base, uint32_t ram_size)
    : cp15{{"MIDR", 0x412fc0f1},
           {"CTR", 0x8444c004},
           {"ID_MMFR0", 0x10201105},
           {"SCTLR", 0xc50078}},
      image_(image),
      load_address_(load_address) {
  check(uc_open(UC_ARCH_ARM, UC_MODE_ARM, &engine_));
  // This fills the RAM with garbage, so the image has to be written after it. An image that does
  // not fit in the RAM makes the write throw.
  add_ram(ram_base, ram_size);
  write(load_address, image.bytes);

  const uc_cb_hookcode_t on_code = [](uc_engine*, uint64_t address, uint32_t, void* cpu) {
    static_cast<Cpu*>(cpu)->step(address);
  };
  const uc_cb_hookmem_t on_data = [](uc_engine*, uc_mem_type type, uint64_t address, int size,
                                     int64_t, void* data) {
    const Cpu& cpu = *static_cast<Cpu*>(data);
    if (const auto& watch = type == UC_MEM_WRITE ? cpu.on_store : cpu.on_load) watch(address, size);
  };
  uc_hook hook;
  // To Unicorn, a range that begins at 1 and ends at 0 means every address. The handle is not
  // kept, because the hooks last until the engine is closed.
  check(uc_hook_add(engine_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), this, 1, 0));
  check(uc_hook_add(engine_, &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(on_data), this, 1, 0));
}

Cpu::~Cpu() { uc_close(engine_); }

uint32_t Cpu::get(int reg) const {
  uint32_t value = 0;
  check(uc_reg_read(engine_, register_id(reg), &value));
  return value;
}

void Cpu::set(int reg, uint32_t value) { check(uc_reg_write(engine_, register_id(reg), &value)); }

Buffer Cpu::read(Address address, size_t size) const {
  Buffer bytes(size);
  check(uc_mem_read(engine_, address, bytes.data(), size));
  return bytes;
}

void Cpu::write(Address address, Bytes bytes) {
  check(uc_mem_write(engine_, address, bytes.data(), bytes.size()));
}

void Cpu::add_ram(Address base, uint32_t size) {
  check(uc_mem_map(engine_, base, size, UC_PROT_ALL));
  write(base, Buffer(size, garbage));
}

void Cpu::run(Address start, Address stop) {
  steps_ = 0;
  const uc_err error = uc_emu_start(engine_, start, stop, 0, 0);
  if (error != UC_ERR_OK || get(pc) != stop) {
    throw std::runtime_error("stopped at " + hex(get(pc)) + ": " + uc_strerror(error));
  }
}

// The return address is the start of the image, and reaching it ends the run.
void Cpu::call(const std::string& routine) {
  set(lr, load_address_);
  run(at(routine), load_address_);
}

void Cpu::step(Address address) {
  // Turns an endless loop into a failure. Such a stop is no error to Unicorn, so `run` tells it by
  // pc not being at `stop`.
  if (++steps_ > most_steps) uc_emu_stop(engine_);
  if (on_instruction) on_instruction(address);

  uint32_t instruction = 0;
  uc_mem_read(engine_, address, &instruction, sizeof instruction);
  // This pattern and the next include the condition "always", so conditional forms are left to the
  // engine.
  const bool is_mcr_or_mrc = (instruction & 0xff000f10) == 0xee000f10;
  // Matches reads of CPSR, not SPSR. With pretend_hyp, a CPSR of 0x1d3 reads as 0x1da: only the
  // mode bits in the result differ, and the engine stays in its own mode.
  const bool is_mrs = (instruction & 0xffff0fff) == 0xe10f0000;
  const bool is_isb = instruction == 0xf57ff06f;

  // Only logged. The engine still executes it, as the return below leaves pc alone.
  if (is_isb) operations.push_back("isb");
  if (is_mcr_or_mrc) {
    play_cp15(instruction);
  } else if (is_mrs && pretend_hyp) {
    set(field(instruction, 12, 4), (get(cpsr) & ~0x1fU) | 0x1a);
  } else {
    return;
  }
  set(pc, address + sizeof instruction);
}

void Cpu::play_cp15(uint32_t instruction) {
  // For example, 0xee070f9a has opc1 0, CRn 7, CRm 10 and opc2 4, which makes 0x07a4, the DSB. A
  // code without a name goes by its hexadecimal digits.
  const uint32_t code = field(instruction, 21, 3) << 12 | field(instruction, 16, 4) << 8 |
                        field(instruction, 0, 4) << 4 | field(instruction, 5, 3);
  const std::string name = cp15_names.contains(code) ? cp15_names.at(code) : hex(code);
  const int reg = field(instruction, 12, 4);

  if (field(instruction, 20, 1) == 0) {
    const uint32_t value = cp15[name] = get(reg);
    operations.push_back(value == 0 ? name : name + "=" + hex(value));
    if (on_cp15_write) on_cp15_write(name, value);
    return;
  }

  operations.push_back(name + "?");
  if (reg != pc) return set(reg, cp15[name]);

  // Into the flags. The value counts the dirty lines, and Z says that none is left.
  constexpr uint32_t zero_flag = 1 << 30;
  // With a count of 2, the first read leaves 1 and Z clear, the second leaves 0 and Z set, which
  // ends a loop that waits for Z. A count of 0 stays 0.
  if (cp15[name] > 0) --cp15[name];
  set(cpsr, (get(cpsr) & ~zero_flag) | (cp15[name] == 0 ? zero_flag : 0));
}

std::vector<std::string> words(const std::string& text) {
  // Splits at any white space, so a list may run over several lines. An empty text gives no words.
  std::istringstream stream(text);
  return {std::istream_iterator<std::string>(stream), {}};
}
