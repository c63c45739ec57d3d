// From real UEFI firmware, judged by what the kernel finds.

#include <lzma.h>

#include <set>
#include <thread>

#include "tests/boot/expectations.h"
#include "tests/support/trees.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr uint64_t runtime_attribute = uint64_t{1} << 63;

// The first flash holds the code and the second the variables. With snapshot=on, writes to the
// variables are dropped, so what one test stores does not reach the next.
Machine edk2() {
  const std::string firmware = "if=pflash,format=raw,file=/usr/share/AAVMF/AAVMF32";
  return Machine::virt().add(
      {"-drive", firmware + "_CODE.fd,readonly=on", "-drive", firmware + "_VARS.fd,snapshot=on"});
}

// A drive with these files, on which EDK2's shell runs `script`.
Machine edk2_shell(const std::string& script, std::map<std::string, Buffer> files) {
  const Path drive = scratch_path("drive");
  // The shell runs startup.nsh by itself. fs0: makes the drive current, so that the script's file
  // names are found, and reset -s ends the machine if the image returns instead of entering the
  // kernel.
  files["startup.nsh"] = buffer_of("fs0:\n" + script + "reset -s\n");
  for (const auto& [name, bytes] : files) write_file(drive / name, bytes);

  // EDK2 now and then never wakes from the wait before its first boot option, so there is none.
  return edk2().add({"-boot", "menu=on,splash-time=0"}).add_drive(drive);
}

// A software TPM in a process of its own, to which QEMU connects through a socket. The object must
// be made before the Boot that uses device() and outlive it.
class Tpm {
 public:
  Tpm() {
    // QEMU connects as it starts, so the socket has to exist by then. The wait lasts at most 3000
    // times 10 ms, or 30 seconds.
    for (int tries = 0; tries < 3000 && !std::filesystem::exists(socket_); ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  Arguments device() const {
    return {"-chardev", "socket,id=tpm,path=" + socket_.string(),
            "-tpmdev",  "emulator,id=tpm,chardev=tpm",
            "-device",  "tpm-tis-device,tpmdev=tpm"};
  }

 private:
  // Must stay ahead of emulator_: members are initialised in the order of their declaration, and
  // the emulator's arguments use this path.
  Path socket_ = scratch_path("socket");
  Process emulator_{{"swtpm", "socket", "--tpm2", "--tpmstate",
                     "dir=" + socket_.parent_path().string(), "--ctrl",
                     "type=unixio,path=" + socket_.string()}};
};

Buffer sha256(const Buffer& bytes) {
  return buffer_of(
      run({"openssl", "dgst", "-sha256", "-binary", write_file(scratch_path("data"), bytes)}));
}

bool contains(const Buffer& bytes, const Buffer& wanted) {
  return !std::ranges::search(bytes, wanted).empty();
}

ReportLine region_of(const Boot& boot, uint64_t address) {
  for (const ReportLine& region : boot.lines("memory")) {
    // Unsigned, so an address below the region's start wraps and does not match.
    if (address - region["start"] < region["pages"] * 4096) return region;
  }
  throw std::runtime_error("not in the memory map: " + hex(address));
}

Buffer tree_of(const Boot& boot) {
  return boot.memory(boot.line("entry")["r2"], boot.line("tree")["size"]);
}

Buffer initrd_of(const Boot& boot) {
  return boot.memory(boot.line("initrd")["base"], boot.line("initrd")["size"]);
}

// `mode` is compared with the exact text "mode=HYP" to choose the expected mode bits, so a longer
// text such as masked_hyp would be taken for SVC here.
void expect_uefi_boot(const Boot& boot, const std::string& mode = "mode=SVC") {
  const Address kernel = boot.line("entry")["address"];
  expect_kernel_entered(boot, kernel, 0xffffffff, mode);
  EXPECT_EQ(kernel % 0x200000, 0x8000U);
  // The reservation starts at kernel_region_offset, 0x3000 above the base, which is 0x5000 below
  // the kernel, and is 32 MiB long. For a kernel at 0x40008000 its first and last bytes are
  // 0x40003000 and 0x42002fff. Type 2 is loader data.
  for (const Address address : {kernel - 0x5000, kernel - 0x5000 + 0x1ffffff}) {
    EXPECT_EQ(region_of(boot, address)["type"], 2U) << "the reservation is loader data";
  }
  EXPECT_EQ(region_of(boot, boot.line("entry")["r2"])["type"], 2U);
  EXPECT_EQ(boot.line("tree")["reservations"], 0U);
  // The map named in /chosen must be the one inside the boot-memmap table, which starts behind 24
  // bytes of header.
  EXPECT_EQ(boot.line("uefi")["map"], boot.line("boot-memmap")["address"] + 24);
  EXPECT_EQ(boot.memory(boot.line("memreserve")["address"], 16), Buffer(16));

  const ReportLine state = boot.line("cpu-state");
  const uint32_t mode_bits = mode == "mode=HYP" ? 0x1a : 0x13;
  EXPECT_EQ(state["cpsr"] & 0x1f, mode_bits);
  EXPECT_EQ(state["cpsr-after"] & 0x1f, mode_bits);
  // Bit 0 is SCTLR_M: the firmware called the image with the MMU on, though the kernel was entered
  // with it off.
  EXPECT_EQ(state["sctlr"] & 1, 1U);
}

void expect_virtual_map(const Boot& boot) {
  // Runtime regions must follow one another upwards from here in the map's order, without overlap
  // and with gaps below 2 MiB. Each keeps its offset within 64 KiB: after one that ends at
  // 0x20010000, a region from 0x47044000 may go to 0x20014000.
  uint64_t cursor = 0x20000000;
  for (const ReportLine& region : boot.lines("memory")) {
    if ((region["attributes"] & runtime_attribute) == 0) continue;
    EXPECT_GE(region["virtual"], cursor);
    EXPECT_LT(region["virtual"], cursor + 0x200000);
    EXPECT_EQ(region["virtual"] % 0x10000, region["start"] % 0x10000);
    cursor = region["virtual"] + region["pages"] * 4096;
  }
  // The firmware took the map: its pointer to the tables is now a virtual one.
  EXPECT_GE(boot.line("uefi")["tables"], 0x20000000U);
  EXPECT_LT(boot.line("uefi")["tables"], cursor);
}

TEST(Edk2, HandsOverEverythingThatItOffers) {
  const std::string line = "root=/dev/x video=efifb:1024x768 efi=debug";
  const Buffer initrd = noise(70'001);
  const Tpm tpm;
  // Each device stands behind a later check: the TPM behind the event log, virtio-rng behind the
  // seed, and ramfb behind the screen.
  const Boot boot(
      edk2()
          .add(tpm.device())
          .add({"-device", "virtio-rng-pci", "-device", "ramfb", "-kernel", probe_image().path,
                "-append", line, "-initrd", write_file(scratch_path("initrd"), initrd)}));
  expect_uefi_boot(boot);
  expect_virtual_map(boot);

  // The firmware adds an option of its own.
  const std::string bootargs = boot.line("bootargs").text;
  EXPECT_EQ(bootargs, line + " initrd=initrd");
  EXPECT_THAT(boot.output(), HasSubstr("EFI stub: DEBUG: image addr == 0x40008000"));
  EXPECT_TRUE(initrd_of(boot) == initrd);

  const Buffer seed = boot.memory(boot.line("seed")["address"], 36);
  EXPECT_EQ(number_at(seed, 0), 32U);
  // The 32 bytes of seed follow a word with their length. More than 16 different values rule out a
  // seed left blank or filled with one byte.
  EXPECT_GT(std::set(seed.begin(), seed.end()).size(), 16U);

  const Buffer screen = boot.memory(boot.line("screen")["address"], 64);
  // Width and height are neighbouring 16-bit fields, read here as one little-endian word with the
  // width in its low half. The size at 0x1c allows four bytes for each pixel.
  EXPECT_EQ(number_at(screen, 0x12), 768U << 16 | 1024);
  EXPECT_EQ(number_at(screen, 0x1c), 1024U * 768 * 4);

  // The options were measured before the log was copied, and the initrd after.
  Buffer options;
  // The options are measured as UEFI passes them, in UTF-16 with the closing zero, so each
  // character is widened before hashing.
  for (const char c : bootargs + '\0') options = options + packed<char16_t>(c);
  const ReportLine table = boot.line("event-log");
  const Buffer log = boot.memory(table["address"] + 9, table["size"]);
  // 26 is the length of the text with its closing zero: 25 characters and one more.
  const Buffer options_tag = packed(0x8f3b22ed, 26, "LOADED_IMAGE::LoadOptions");
  EXPECT_EQ(table["version"], 2U);
  EXPECT_TRUE(contains(log, sha256(options)));
  // Compared from the back: the log has to end in this tag, which makes the options the last event
  // before the copy was taken.
  EXPECT_TRUE(std::equal(options_tag.rbegin(), options_tag.rend(), log.rbegin()));
  EXPECT_FALSE(contains(log, sha256(initrd)));

  // The final events table has 16 bytes of header. final-events-size then skips the events that
  // were recorded before the log was copied, so the initrd's must be among those behind them.
  const Buffer later =
      boot.memory(boot.line("final-events")["address"] + 16 + table["final-events-size"], 0x400);
  EXPECT_TRUE(contains(later, sha256(initrd)));
  EXPECT_TRUE(contains(later, packed(0x8f3b22ec, 13, "Qelta initrd")));
}

TEST(Edk2, LoadsFilesFromTheShellAfterAFailedAttempt) {
  const Buffer first = noise(4096, 1), second = noise(5001, 2);
  // The partition's full device path. The second initrd is named through it, the first by a bare
  // path on the image's own drive.
  const std::string drive = "PciRoot(0x0)/Pci(0x1,0x0)/HD(1,MBR,0xBE1AFDFA,0x3F,0xFBFC1)";
  // The first line fails on a tree of noise and must return to the shell with its memory given
  // back, or the second could not get the same place. board.dtb carries a reservation, while
  // expect_uefi_boot demands a count of 0, so the stub has to drop it.
  const Boot boot(edk2_shell(
      "image.efi dtb=bad.dtb\n"
      "image.efi initrd=\\a.img dtb=board.dtb initrd=" +
          drive + "/\\more\\b.img\n",
      {{"image.efi", probe_image().bytes},
       {"a.img", first},
       {"more/b.img", second},
       {"bad.dtb", noise(100)},
       {"board.dtb", compile_tree(R"(model = "ours";)", "/memreserve/ 0x1000 0x1000;")}}));

  EXPECT_THAT(boot.output(),
              HasSubstr("EFI stub: ERROR: Device Tree header not valid!\n"
                        "EFI stub: ERROR: Unable to construct new device tree.\n"
                        "EFI stub: ERROR: Failed to update FDT and exit boot services\n"));
  expect_uefi_boot(boot);
  EXPECT_EQ(boot.line("entry")["address"], 0x40008000U) << "the first reservation was given back";
  // Several initrd options are joined in the order of the command line, with no padding after the
  // first file's 4096 bytes.
  EXPECT_TRUE(initrd_of(boot) == first + second);
  EXPECT_EQ(text_property(tree_of(boot).data(), "/", "model"), "ours");
}

// A key of the test's own, as platform key, exchange key and signer.
class Signer {
 public:
  Signer() {
    run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=test/",
         "-keyout", key_, "-out", certificate_});
  }

  Buffer sign(const Path& image) const {
    const Path output = scratch_path("signed.efi");
    // sbsign warns, for one, of gaps between sections, so the check for silence also tests the
    // layout of the image.
    EXPECT_THAT(run({"sbsign", "--key", key_, "--cert", certificate_, "--output", output, image}),
                Not(HasSubstr("warning")));
    run({"sbverify", "--cert", certificate_, output});
    return read_file(output);
  }

  // The three variables that bring Secure Boot into force, as the shell's dmpstore loads them.
  Buffer variables() const {
    // A GUID as four little-endian words. Its second and third fields share a word, the third on
    // top: 93ca and 11d2 make 0x11d293ca.
    const Buffer global = packed(0x8be4df61, 0x11d293ca, 0xe0000daa, 0x8c2b0398);
    const Buffer security = packed(0xd719b2cb, 0x45963d3a, 0xd0dabca3, 0x6f65670e);
    // The platform key comes last, since setting it takes the firmware out of setup mode.
    return variable("db", packed(u"db"), security) + variable("KEK", packed(u"KEK"), global) +
           variable("PK", packed(u"PK"), global);
  }

 private:
  Buffer variable(const std::string& name, const Buffer& wide_name, const Buffer& vendor) const {
    constexpr uint32_t authenticated_attributes = 0x27;
    const Path list = scratch_path("list"), update = scratch_path("update");
    run({"cert-to-efi-sig-list", certificate_, list});
    run({"sign-efi-sig-list", "-k", key_, "-c", certificate_, name, list, update});

    const Buffer data = read_file(update);
    // The sizes count bytes, and the name's includes its closing zero: "db" in UTF-16 takes 6. The
    // checksum at the end covers all that comes before it, both sizes included.
    const Buffer record = packed<uint32_t, uint32_t>(wide_name.size(), data.size()) + wide_name +
                          vendor + packed(authenticated_attributes) + data;
    return record + packed(lzma_crc32(record.data(), record.size(), 0));
  }

  Path key_ = scratch_path("key"), certificate_ = scratch_path("certificate");
};

TEST(Edk2, UnderSecureBootRunsTheSignedImageAndIgnoresItsTreeFile) {
  const Signer signer;
  // The keys are loaded first, so that Secure Boot is in force when the two images are started.
  const Boot boot(
      edk2_shell("dmpstore -all -l keys\n"
                 "unsigned.nsh\n"
                 "signed.efi dtb=board.dtb\n",
                 {{"keys", signer.variables()},
                  {"unsigned.nsh", buffer_of("unsigned.efi\n")},
                  {"unsigned.efi", probe_image().bytes},
                  {"signed.efi", signer.sign(probe_image().path)},
                  {"board.dtb", compile_tree("from-file;")}}));

  expect_uefi_boot(boot);
  EXPECT_THAT(boot.output(), HasSubstr("Access Denied")) << "the unsigned image is refused";
  EXPECT_EQ(boot.line("bootargs").text, "signed.efi dtb=board.dtb");
  EXPECT_THAT(boot.output(), HasSubstr("EFI stub: UEFI Secure Boot is enabled.\n"
                                       "EFI stub: ERROR: Ignoring DTB from command line.\n"
                                       "EFI stub: Using DTB from configuration table\n"));
  // The file's tree has this property, so its absence shows that the kernel got the firmware's
  // tree, although dtb= still stands in the bootargs.
  EXPECT_FALSE(find_property(tree_of(boot).data(), "/", "from-file"));
}

TEST(Edk2, StopsTheBridgeAndKeepsPhysicalAddressesWhenAsked) {
  // QEMU traces each write to the configuration space; the last one is what the kernel finds.
  const auto boot_with = [](const std::string& line) {
    return Boot(edk2().add({"-device", "pci-bridge,id=bridge,chassis_nr=1", "-device",
                            "virtio-rng-pci,bus=bridge,addr=1", "-trace", "pci_cfg_write",
                            "-kernel", probe_image().path, "-append", line}));
  };
  const auto bridge_is_master = [](const Boot& boot) {
    const std::string write = "pci-bridge 00:01.0 @0x4 <- ";
    const size_t last = boot.output().rfind(write);
    // Offset 4 of the configuration space is the command register, and its bit 2, value 4, makes
    // the device bus master.
    return (std::stoul(boot.output().substr(last + write.size()), nullptr, 16) & 4) != 0;
  };
  // The plain boot is the control: without the option the bridge stays master, so the opposite
  // result below is due to the option.
  EXPECT_TRUE(bridge_is_master(boot_with("plain")));

  const Boot boot = boot_with("efi=disable_early_pci_dma,novamap");
  expect_uefi_boot(boot);
  EXPECT_FALSE(bridge_is_master(boot));
  EXPECT_THAT(boot.output(), Not(HasSubstr("EFI stub: ERROR")));
  // With novamap the pointer to the tables stays physical, in RAM from 0x40000000 on, well above
  // where the virtual map would start.
  EXPECT_GE(boot.line("uefi")["tables"], 0x40000000U);
  for (const ReportLine& region : boot.lines("memory")) {
    if ((region["attributes"] & runtime_attribute) == 0) continue;
    EXPECT_EQ(region["virtual"], region["start"]);
  }
}

class UBootUefi : public testing::TestWithParam<std::string> {};

INSTANTIATE_TEST_SUITE_P(Mode, UBootUefi, testing::Values("SVC", "HYP"),
                         [](const auto& info) { return info.param; });

TEST_P(UBootUefi, StartsTheImageFromADrive) {
  const Path drive = scratch_path("drive");
  // The path that UEFI sets for removable media on 32-bit ARM, so U-Boot finds the image without a
  // boot option.
  write_file(drive / "efi/boot/bootarm.efi", probe_image().bytes);
  const Boot boot(Machine::virt(GetParam() == "HYP").add({"-bios", u_boot}).add_drive(drive));

  // U-Boot names the mode in which it calls the image. The kernel must then be entered in that
  // same mode.
  EXPECT_THAT(boot.output(), HasSubstr("Entering in " + GetParam() + " mode with MMU enabled\n"));
  expect_uefi_boot(boot, "mode=" + GetParam());
  expect_virtual_map(boot);
}

}  // namespace
