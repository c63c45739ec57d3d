// Instructions from reset to the kernel's entry, beside liblzma decoding the same stream; the most
// heap and stack used; and the image's own size. Fails if a target is missed.

#include <cstdio>

#include "tests/bench/plan.h"
#include "tests/support/cpu.h"
#include "tests/support/qemu.h"
#include "tests/support/trees.h"

namespace {

constexpr size_t full_size = 15'303'620;
constexpr double target_ratio = 0.90;
constexpr uint32_t target_overhead = 58'548;

constexpr Address load_address = 0x10000;  // In the kernel's way, so the relocation is counted.
constexpr Address tree_address = 128 * MiB;

// The code and constants of a real ARM program, the C compiler proper.
Buffer corpus() {
  const Path compiler = source_dir / "build/armel/cpp-12/usr/lib/gcc/arm-linux-gnueabi/12/cc1";
  const Path flat = scratch_path("corpus");
  run({"arm-none-eabi-objcopy", "-O", "binary", "-j", ".text", "-j", ".rodata", compiler, flat});
  return read_file(flat);
}

Buffer kernel_of(const Buffer& code, size_t size) {
  if (code.size() < size) throw std::runtime_error("the corpus is too small");
  Buffer kernel(code.begin(), code.begin() + size);
  std::ranges::copy(read_file(arm_build_dir / "stopwatch.bin"), kernel.begin());
  return kernel;
}

// Each instruction takes one nanosecond, and the counter ticks every 16.
Machine counting_machine() {
  return Machine::bare("cortex-a15,has_el3=off,has_el2=off").add({"-icount", "shift=0,sleep=off"});
}

double instructions(const Boot& boot, Address output, const Buffer& kernel) {
  if (boot.memory(output, kernel.size()) != kernel) throw std::runtime_error("wrong output");
  return 16.0 * number_at<uint64_t>(boot.memory(time_address, 8), 0);
}

double count_reference(const Image& image) {
  const Boot boot(counting_machine()
                      .load(read_file(arm_build_dir / "reference.bin"), 0)
                      .load(Bytes(image.bytes).subspan(image["payload_start"]), reference_stream));
  return instructions(boot, reference_output, image.kernel);
}

double count_image(const Image& image) {
  const Buffer tree = compile_tree(R"(m { device_type = "memory"; reg = <0 0x20000000>; };)");
  const Boot boot(counting_machine()
                      .load(launcher(0, {0, 0, tree_address}, load_address), 0)
                      .load(tree, tree_address)
                      .load(image.bytes, load_address));
  return instructions(boot, kernel_offset, image.kernel);
}

// Watched at every instruction of a boot. Neither figure grows with the kernel.
void print_memory(const Image& image) {
  Cpu cpu(image, 2 * MiB, 0, 4 * MiB);
  const Address tree = MiB, stack_end = cpu.at("stack_end"), heap_next = cpu.at("heap_next");
  cpu.write(tree, compile_tree(R"(m { device_type = "memory"; reg = <0 0x400000>; };)"));
  cpu.write(heap_next, packed(0));
  cpu.set(2, tree);
  cpu.set(Cpu::sp, stack_end);

  Address lowest = stack_end, highest = stack_end;
  cpu.on_instruction = [&](Address) {
    lowest = std::min(lowest, cpu.get(Cpu::sp));
    highest = std::max(highest, number_at(cpu.read(heap_next, sizeof(Address)), 0));
  };
  cpu.run(cpu.at("image_start"), kernel_offset);
  printf("peak heap:  %u of %u bytes\n", highest - stack_end, decoder_heap_size);
  printf("peak stack: %u of %u bytes\n", stack_end - lowest, stack_size);
}

}  // namespace

int main() {
  const Buffer code = corpus();
  bool meets_targets = true;

  printf("%12s %12s %14s %14s %9s %7s\n", "kernel", "image", "instructions", "liblzma", "per byte",
         "ratio");
  for (const size_t size : {size_t{1 * MiB}, size_t{4 * MiB}, full_size}) {
    const Image image(kernel_of(code, size));
    const double ours = count_image(image);
    const double reference = count_reference(image);
    printf("%12zu %12zu %14.0f %14.0f %9.1f %7.3f\n", size, image.bytes.size(), ours, reference,
           ours / size, ours / reference);
    if (size != full_size) continue;

    print_memory(Image(kernel_of(code, 128 * KiB)));
    printf("before the payload: %u bytes\n", image["payload_start"]);
    meets_targets = ours / reference <= target_ratio && image["payload_start"] <= target_overhead;
  }
  printf("targets (ratio %.2f, %u bytes): %s\n", target_ratio, target_overhead,
         meets_targets ? "met" : "MISSED");
  return meets_targets ? 0 : 1;
}
