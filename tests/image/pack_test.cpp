// `make image`, and what the link refuses.

#include <gmock/gmock.h>

#include "tests/support/image.h"
#include "tests/support/process.h"

namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

constexpr uint32_t room = 32 * 1024 * 1024 - 20 * 1024;

Arguments pack(const Path& kernel, const std::string& bss, const Path& out,
               const Path& libraries = arm_build_dir / "lib") {
  return {source_dir / "image/pack", libraries, kernel, bss, out};
}

Path small_kernel() { return write_file(scratch_path("kernel"), code_like(1000)); }

// Without what has been built, but for the library that would have to be fetched.
Path fresh_checkout(const std::string& name) {
  const Path copy = scratch_path(name);
  fs::create_directories(copy / "build/armel");
  for (const char* entry : {"Makefile", "CMakeLists.txt", "boot", "cmake", "image", "include",
                            "probe", "scripts", "tests", "uefi", "build/armel/libfdt-dev"}) {
    fs::copy(source_dir / entry, copy / entry,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  return copy;
}

TEST(Pack, AFreshCopyInAnAwkwardPlaceGivesTheSameBytes) {
  const Path copy = fresh_checkout("a project");
  const Path kernel = write_file(scratch_path("it's my $(kernel)"), code_like(1000));
  const Path out = scratch_path("the \"image\"; ");
  const Arguments make = {"env",
                          "XZ_OPT=--check=sha256 --block-size=100",
                          "make",
                          "-C",
                          copy,
                          "image",
                          "KERNEL=" + kernel.string(),
                          "OUT=" + out.string()};
  run(make + Arguments{"KERNEL_BSS_SIZE=010"});
  EXPECT_NE(Process(make + Arguments{"KERNEL_BSS_SIZE=ten"}).finish(), 0);

  const Path expected = scratch_path("image");
  run(pack(kernel, "0xA", expected));
  EXPECT_TRUE(read_file(out) == read_file(expected));
  EXPECT_TRUE(fs::exists(out.string() + ".elf"));
}

TEST(Pack, ACopiedOrMovedCheckoutBuildsItsOwnSources) {
  const auto image_made_in = [](const Path& checkout) {
    run({"make", "-C", checkout, "image", "KERNEL=" + small_kernel().string(), "OUT=image.bin"});
    const Buffer bytes = read_file(checkout / "image.bin");
    return std::string(bytes.begin(), bytes.end());
  };
  const Path original = fresh_checkout("original");
  image_made_in(original);

  const Path copied = scratch_path("copied"), moved = scratch_path("moved");
  for (const auto& [command, checkout] : {std::pair(Arguments{"cp", "-a"}, copied),  //
                                          std::pair(Arguments{"mv"}, moved)}) {
    run(command + Arguments{original, checkout});
    run({"sed", "-i", "s/System halted/System edited/", checkout / "boot/halt.cpp"});
    EXPECT_NE(image_made_in(checkout).find("System edited"), std::string::npos) << checkout;
  }
}

TEST(Pack, TheSymbolsNameTheStubsSourcesFromTheCheckoutsRoot) {
  const Image image(code_like(1000));
  const auto routine = std::ranges::find_if(image.symbols, [](const auto& symbol) {
    return symbol.first.find("stub_common_boot") != std::string::npos;
  });
  ASSERT_NE(routine, image.symbols.end());
  const std::string places = run({"arm-none-eabi-addr2line", "--inlines", "-e",
                                  image.path.string() + ".elf", hex(routine->second)});
  EXPECT_THAT(places, testing::ContainsRegex("(^|\n)(\\./)+uefi/boot_flow\\.cpp:"));
}

TEST(Pack, BadInputGetsOneLineAndLeavesTheOldImage) {
  const Path kernel = small_kernel();
  const Path out = scratch_path("image");
  run(pack(kernel, std::to_string(room - 1000), out));
  const Buffer earlier = read_file(out);

  const std::tuple<Path, std::string, std::string> cases[] = {
      {"", "0", "no kernel given"},
      {scratch_path("missing"), "0", "is not a file"},
      {kernel.parent_path(), "0", "is not a file"},
      {write_file(scratch_path("nothing"), {}), "0", "is empty"},
      {write_file(scratch_path("large"), Buffer(room + 1)), "0", "exceed"},
      {kernel, std::to_string(room - 999), "exceed"},
      {kernel, "0x10000000000000000", "exceed"},
      {kernel, "18446744073709551616", "exceed"},
      {kernel, "", "number"},
      {kernel, "0x", "number"},
      {kernel, "-1", "number"},
      {kernel, "4K", "number"},
      {kernel, "1+1", "number"}};
  for (const auto& [file, bss, complaint] : cases) {
    SCOPED_TRACE(file.string() + " " + bss);
    Process packer(pack(file, bss, out));
    EXPECT_NE(packer.finish(), 0);
    EXPECT_THAT(packer.output(), testing::MatchesRegex("error: [^\n]*" + complaint + "[^\n]*\n"));
    EXPECT_TRUE(read_file(out) == earlier);
    EXPECT_EQ(std::distance(fs::directory_iterator(out.parent_path()), {}), 2);
  }
}

TEST(Pack, ReplacesNeitherTheKernelNorADevice) {
  const Path kernel = write_file(scratch_path("kernel.elf"), noise(10));
  const Path pipe = scratch_path("pipe");
  run({"mkfifo", pipe});
  for (const Path& out : {kernel, kernel.parent_path() / "kernel", pipe}) {
    EXPECT_NE(Process(pack(kernel, "0", out)).finish(), 0) << out;
  }
  EXPECT_EQ(read_file(kernel), noise(10));
  EXPECT_TRUE(fs::is_fifo(pipe));
}

TEST(Pack, RefusesCodeThatWouldBreakAwayFromItsLinkAddress) {
  // Each stands in for boot_char_out, which may run before the fix-up.
  const std::pair<std::string, std::string> cases[] = {
      {R"(static const char* const texts[] = {"a", "b"}; asm("" : : "r"(texts[c]));)",
       "an absolute address"},
      {R"(extern int heap_next; heap_next = c;)", "the GOT is used before its fix-up"},
      {R"(void xz_crc32_init() asm("_Z13xz_crc32_initv"); xz_crc32_init();)",
       "the decompressor is called before"}};
  for (const auto& [body, complaint] : cases) {
    const Path libraries = scratch_path("lib");
    fs::copy(arm_build_dir / "lib", libraries);
    const Path source = write_file(scratch_path("faulty.c"),
                                   buffer_of("void boot_char_out(char c) {" + body + "}"));
    const Path object = scratch_path("char_out.cpp.obj");
    run({"arm-none-eabi-gcc", "-O1", "-fPIC", "-c", source, "-o", object});
    run({"arm-none-eabi-ar", "rs", libraries / "libearly.a", object});

    const Path out = scratch_path("image");
    Process packer(pack(small_kernel(), "0", out, libraries));
    EXPECT_NE(packer.finish(), 0) << body;
    EXPECT_THAT(packer.output(), HasSubstr(complaint));
    EXPECT_TRUE(fs::is_empty(out.parent_path()));
  }
}

}  // namespace
