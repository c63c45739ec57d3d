// From a boot loader, and from a bare caller of the hand-over.

#include "tests/boot/expectations.h"
#include "tests/support/trees.h"

namespace {

using testing::HasSubstr;

// With neither EL3 nor EL2 the processor comes out of reset in SVC mode. With EL2 left in, it
// starts in HYP.
const std::string a15_svc = "cortex-a15,has_el3=off,has_el2=off";
const std::string a15_hyp = "cortex-a15,has_el3=off";

constexpr uint32_t machine_id = 0x8e0;
constexpr Address tree_address = 0x1000;
constexpr uint32_t reset_mode = 0;

// A bare machine with the launcher at 0, the tree at 0x1000 and the image at load_address. The
// defaults are a plain boot, and a test names just the fields that it changes. The entry's offset
// is taken from probe_image() even if `file` is another image, so the symbol must lie at the same
// offset in both.
struct Launch {
  std::string cpu = a15_svc;
  Address load_address = 0x8000;
  uint32_t control_byte = reset_mode;
  Buffer tree = compile_tree("");
  // r0 starts as 0xdead because the kernel must find 0 there: a value merely passed through would
  // show.
  std::array<uint32_t, 3> registers = {0xdead, machine_id, tree_address};
  std::string entry = "image_start";
  Buffer file = probe_image().bytes;

  Machine machine() const {
    return Machine::bare(cpu)
        .load(launcher(control_byte, registers, load_address + probe_image()[entry]), 0)
        .load(tree, tree_address)
        .load(file, load_address);
  }
};

// Where the decompressor noted its output, which shows where its bss was.
Address noted_output(const Boot& boot, Address image_start) {
  return number_at(boot.memory(image_start + probe_image()["kernel_output"], 4), 0);
}

class EitherMode : public testing::TestWithParam<bool> {
 protected:
  const bool hyp = GetParam();
  const std::string mode = hyp ? masked_hyp : masked_svc;
};

INSTANTIATE_TEST_SUITE_P(Loader, EitherMode, testing::Bool(),
                         [](const auto& info) { return info.param ? "Hyp" : "Svc"; });

TEST_P(EitherMode, FromQemusOwnLoader) {
  const Boot boot(Machine::virt(hyp).add({"-kernel", probe_image().path, "-append", "a b"}));
  // QEMU's virt board has its RAM from 0x40000000, and the kernel goes 0x8000 above that. The
  // number expected in r1 is the loader's own: 0xffffffff from QEMU, 0 from U-Boot below.
  expect_kernel_entered(boot, 0x40008000, 0xffffffff, mode);
  EXPECT_EQ(boot.line("bootargs").text, "a b");
}

TEST_P(EitherMode, FromUBoot) {
  const Boot boot(
      Machine::virt(hyp).add({"-bios", u_boot, "-kernel", probe_image().path, "-append", "a b"}));
  expect_kernel_entered(boot, 0x40008000, 0, mode);
  EXPECT_EQ(boot.line("bootargs").text, "a b");
}

TEST_P(EitherMode, FromEachPlaceAroundAKernelThatTheTreeMoves) {
  // Memory starts at 0x300000, which is no multiple of 2 MiB. The next one is 0x400000, and with
  // kernel_offset added the kernel goes to 0x408000.
  constexpr Address kernel = 0x408000;
  const Buffer tree = compile_tree(R"(m { device_type = "memory"; reg = <0x300000 0x1000000>; };)");
  // The copy begins at relocation_check rounded down to 32 bytes, not at image_start. Taking that
  // offset off gives the place where image_start would be, from which noted_output counts.
  const Address copy = relocated_copy_of(kernel + probe_image().kernel.size()) -
                       align_down(probe_image()["relocation_check"], 32);
  // The flag tells whether the image has to move. The kernel's 200,001 bytes fill 0x408000 to
  // 0x438d41, with the section map from 0x404000 below them.
  const std::pair<Address, bool> places[] = {
      {0x100000, false},          // Far below: caches on at once.
      {kernel - 0x80000, false},  // Below: caches deferred.
      {kernel - 0x8000, true},    // In the way, caches deferred.
      {kernel + 0x20, true},      // In the way, caches on at once.
      {0x800000, false}};         // Above.
  for (const auto& [address, moves] : places) {
    SCOPED_TRACE(hex(address));
    const Boot boot(
        Launch{.cpu = hyp ? a15_hyp : a15_svc, .load_address = address, .tree = tree}.machine());
    expect_kernel_entered(boot, kernel, machine_id, mode);
    EXPECT_EQ(boot.line("entry")["r2"], tree_address);
    // An image that moved notes its output in the copy's bss, one that stayed in its own, so this
    // tells whether a move took place.
    EXPECT_EQ(noted_output(boot, moves ? copy : address), kernel);
  }
}

TEST(Loader, FromEveryOtherModeWithInterruptsOpen) {
  constexpr uint32_t user = 0x10, fiq = 0x11, irq = 0x12, svc = 0x13, abort = 0x17,
                     undefined = 0x1b, system = 0x1f;
  // These are bare mode numbers with PSR_I and PSR_F clear. The masked SVC mode that the kernel
  // must find is therefore the image's own work.
  for (const uint32_t mode : {user, fiq, irq, svc, abort, undefined, system}) {
    SCOPED_TRACE(hex(mode));
    const Boot boot(Launch{.control_byte = mode}.machine());
    expect_kernel_entered(boot, 0x8000, machine_id, masked_svc);
    EXPECT_EQ(boot.line("entry")["r2"], tree_address);
  }
}

TEST(Loader, WithoutATreeTheGuessStandsAndR2IsPassedOn) {
  // No pointer at all, an address where no tree was loaded, and a real tree's address put off by
  // one. The image lies a little over 1 MiB above 0x8000000, the base on which the guess must
  // settle.
  for (const Address r2 : {0U, 0x2000U, tree_address + 1}) {
    const Boot boot(Launch{.load_address = 0x8100004, .registers = {0, machine_id, r2}}.machine());
    expect_kernel_entered(boot, 0x8008000, machine_id, masked_svc);
    EXPECT_EQ(boot.line("entry")["r2"], r2);
  }
}

// Only the top byte of the size word says that the image is in the way.
TEST(Loader, MovesClearOfAKernelAbove16MiB) {
  Buffer kernel = probe_kernel() + Buffer(16 * MiB, 0x5a);
  // The probe takes its checksum over the length that it keeps in itself, so the word must be
  // raised to take in the 16 MiB added behind it.
  set_word(kernel, probe_size_offset, kernel.size());
  const Boot boot(Launch{.load_address = 8 * MiB, .file = Image(kernel).bytes}.machine());
  EXPECT_EQ(boot.line("entry")["address"], 0x8000U);
  EXPECT_EQ(boot.line("self")["checksum"], probe_checksum(kernel));
}

class Model : public testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Loader, Model,
                         testing::Values("cortex-a7", "cortex-a8", "cortex-a9", "cortex-a15",
                                         "cortex-r5", "arm1176", "arm1136", "arm1026", "arm926",
                                         "pxa270", "arm946"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // A test's name may hold only letters, digits and underscores, so
                           // "cortex-a7" becomes "cortexa7".
                           std::erase(name, '-');
                           return name;
                         });

TEST_P(Model, RelocatesWithTheCachesOnAndWithThemOff) {
  // The kernel goes to 0x8000. 0x10004 lies inside it and is no multiple of 32, while 0x6000 lies
  // inside the section map, which takes 0x4000 to 0x8000.
  for (const Address address : {0x10004, 0x6000}) {
    const Boot boot(Launch{.cpu = GetParam(), .load_address = address}.machine());
    expect_kernel_entered(boot, 0x8000, machine_id, masked_svc);
    EXPECT_THAT(boot.line("cpu").text, HasSubstr("icache=on"));
  }
}

TEST(Loader, ADamagedPayloadHaltsAndNeverEntersTheKernel) {
  Launch launch = {.load_address = 0x800000};
  launch.file.at(probe_image()["payload_size_word"] - 1000) ^= 1;
  // Run as a plain process with QEMU's monitor on its standard input, because a halted machine
  // prints no report and does not stop by itself.
  Process qemu(launch.machine().add({"-monitor", "stdio"}).command);

  // Seen many times in a row on one instruction of the halt routine.
  const Address halt = launch.load_address + probe_image()["halt_with_message"];
  Address previous = 0;
  for (int sightings = 0; sightings < 20;) {
    qemu.send("info registers\n");
    qemu.read_through("R15=");
    const Address pc = std::stoul(qemu.read_through("\n"), nullptr, 16);
    // The count grows while the same pc is read twice running within 0x80 bytes of the halt
    // routine, and falls back to 0 otherwise. The subtraction is unsigned, so an address below the
    // routine fails too.
    sightings = pc == std::exchange(previous, pc) && pc - halt < 0x80 ? sightings + 1 : 0;
  }
  EXPECT_THAT(qemu.output(), testing::Not(HasSubstr("probe:")));
}

TEST(HypStub, ServesBothCallsAndRefusesOthers) {
  constexpr Address base = 0x100000;
  const Image& image = probe_image();
  Buffer caller = read_file(arm_build_dir / "hyp_caller.bin");
  // The caller's first word stays, and the three addresses fill bytes 4 to 15. Its five words of
  // results are read from 16, right behind them.
  std::ranges::copy(packed(base + image["hyp_stub_setup"], base + image["hyp_stub_set_vector_base"],
                           base + image["hyp_stub_jump_to"]),
                    caller.begin() + 4);
  const Boot boot(Machine::bare(a15_hyp).load(caller, 0).load(image.bytes, base));
  EXPECT_EQ(boot.memory(16, 20), packed(0x0badca11, 0x1a, 1, 0, 0));
}

TEST(HandOver, WithTheMmuOffBuildsItsOwnMap) {
  constexpr Address kernel = 0x208000;
  // The masks are to be kept while the mode may change. 0x93 is SVC with IRQ masked and FIQ open;
  // 0x5f is System mode with FIQ masked and IRQ open, and must end in SVC with the same masks.
  const std::tuple<std::string, uint32_t, std::string> cases[] = {
      {a15_hyp, reset_mode, masked_hyp + " abort=masked"},
      {a15_svc, 0x93, "mode=SVC irq=masked fiq=open"},
      {a15_svc, 0x5f, "mode=SVC irq=open fiq=masked"}};  // From System mode.
  for (const auto& [cpu, control_byte, mode] : cases) {
    const Boot boot(Launch{.cpu = cpu,
                           .load_address = 0x1000000,
                           .control_byte = control_byte,
                           .registers = {kernel, tree_address, 0x100},
                           .entry = "uefi_handover_entry"}
                        .machine());
    expect_kernel_entered(boot, kernel, 0xffffffff, mode);
    EXPECT_EQ(boot.line("entry")["r2"], tree_address);
    // The section map starts 16 KiB below the kernel, with four bytes for each MiB. Offset 8 is
    // thus the entry for 0x200000, and its top bits, 0x002, map that MiB to itself.
    EXPECT_EQ(boot.memory(kernel - 0x4000 + 8, 4), packed(0x00200c0e));
  }
}

}  // namespace
