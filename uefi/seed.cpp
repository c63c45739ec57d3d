/*
 * Builds the table that seeds the kernel's random numbers from the firmware's generator, a stored
 * variable and a seed that an earlier loader left. collect_boot_seed finds the sources,
 * replace_seed_table allocates for all of them, and gather_and_install appends each at seed_size
 * and installs the result. The generator or the variable has to deliver something; otherwise the
 * earlier table stays in place. Seed bytes are wiped before their memory is given back.
 */
#include "uefi/seed.h"

#include <algorithm>

#include "uefi/firmware/owned.h"
#include "uefi/firmware/protocols.h"
#include "uefi/kernel_tables.h"
#include "uefi/log.h"

namespace {

constexpr uint32_t generator_size = 32;
constexpr uint32_t largest_earlier_seed = 512;
constexpr const char16_t* variable_name = u"RandomSeed";

// `merged` points into `earlier`, which therefore has to stay allocated until the bytes are
// copied.
struct seed_sources {
  EFI_RNG_PROTOCOL* generator = nullptr;
  Uintn variable_size = 0;
  seed_table* earlier = nullptr;
  WritableBytes merged;  // Its bytes, unless there are too many.

  // Room for all that may arrive.
  uint32_t block_size() const {
    // Summed in 64 bits, so that a huge variable cannot wrap the sum around to a small block. A
    // generator, a 64-byte variable and 32 earlier bytes need 128 bytes beside the header.
    return saturate(uint64_t{sizeof(seed_table)} + (generator ? generator_size : 0) +
                    variable_size + merged.size());
  }
};

Status read_variable(Uintn& size, uint8_t* bytes) {
  return runtime_services().GetVariable(variable_name, &QELTA_SEED_TABLE_GUID, nullptr, &size,
                                        bytes);
}

Status add_from_generator(seed_table& seed, EFI_RNG_PROTOCOL& generator) {
  uint8_t* const bytes = seed.seed_bytes() + seed.seed_size;
  Status status = generator.GetRNG(&generator, &EFI_RNG_ALGORITHM_RAW, generator_size, bytes);
  if (status == EFI_UNSUPPORTED) {
    // A null algorithm lets the firmware use its default.
    status = generator.GetRNG(&generator, nullptr, generator_size, bytes);
  }
  // After a failure the size stays, and the next source overwrites these bytes.
  if (!failed(status)) seed.seed_size += generator_size;
  return status;
}

// A variable that cannot be deleted would seed the next boot as well, so it is not used.
Status add_from_variable(seed_table& seed, Uintn reserved) {
  uint8_t* const bytes = seed.seed_bytes() + seed.seed_size;
  Uintn size = reserved;
  Status status = read_variable(size, bytes);
  if (!failed(status)) {
    // No attributes and no data delete the variable.
    status = runtime_services().SetVariable(variable_name, &QELTA_SEED_TABLE_GUID, 0, 0, nullptr);
  }

  if (failed(status)) {
    // Clears the whole reservation, because the read may have succeeded before the deletion
    // failed.
    memset(bytes, 0, reserved);
  } else {
    seed.seed_size += size;
  }
  return status;
}

// Whether the table was installed; `status` is that of the last call either way.
bool gather_and_install(seed_table& seed, const seed_sources& sources, Status& status) {
  seed.seed_size = 0;
  if (sources.generator) status = add_from_generator(seed, *sources.generator);
  if (sources.variable_size > 0) status = add_from_variable(seed, sources.variable_size);
  // Tested before the earlier seed is added, so that it cannot pass for a new one.
  if (seed.seed_size == 0) return false;

  std::ranges::copy(sources.merged, seed.seed_bytes() + seed.seed_size);
  seed.seed_size += static_cast<uint32_t>(sources.merged.size());
  status = install_table(QELTA_SEED_TABLE_GUID, &seed);
  return !failed(status);
}

void warn(const char* message, const seed_sources& sources) {
  stub_log(message);
  if (sources.earlier) stub_log(LEVEL_WARNING "WARNING: Retaining bootloader-supplied seed only");
}

Status replace_seed_table(const seed_sources& sources) {
  PoolBlock<seed_table> seed;
  Status status = seed.allocate(EfiACPIReclaimMemory, sources.block_size());
  if (failed(status)) {
    warn(LEVEL_WARNING "WARNING: Failed to allocate memory for RNG seed.\n", sources);
    return status;
  }

  if (!gather_and_install(*seed, sources, status)) {
    memset(seed.get(), 0, sources.block_size());
    free_pool(seed.release());
    warn(LEVEL_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL or EFI variable\n",
         sources);
    return status;
  }
  seed.release();  // The kernel owns it from here on.

  // The new table has replaced the old one under the same GUID, so the old memory can go.
  if (!sources.merged.empty()) {
    memset(sources.merged.data(), 0, sources.merged.size());
    free_pool(sources.earlier);
  }
  return EFI_SUCCESS;
}

}  // namespace

Status collect_boot_seed() {
  seed_sources sources;
  const Status located = locate_protocol(sources.generator);
  if (failed(located)) sources.generator = nullptr;
  read_variable(sources.variable_size, nullptr);  // Leaves the size at 0 if there is none.
  // A missing generator is no error as long as the variable exists.
  if (!sources.generator && sources.variable_size == 0) return located;

  sources.earlier = static_cast<seed_table*>(find_config_table(QELTA_SEED_TABLE_GUID));
  // A larger seed is not merged, though a new table still replaces it.
  if (sources.earlier && sources.earlier->seed_size <= largest_earlier_seed) {
    sources.merged = {sources.earlier->seed_bytes(), sources.earlier->seed_size};
  }
  return replace_seed_table(sources);
}

Status rng_read_bytes(uint32_t size, uint8_t* bytes) {
  EFI_RNG_PROTOCOL* generator = nullptr;
  if (Status status = locate_protocol(generator); failed(status)) return status;
  return generator->GetRNG(generator, nullptr, size, bytes);
}
