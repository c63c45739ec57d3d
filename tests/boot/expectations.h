// What every boot has to end in.
#pragma once

#include <gmock/gmock.h>

#include "probe/probe.h"
#include "tests/support/image.h"
#include "tests/support/qemu.h"

inline const std::string u_boot = "/usr/lib/u-boot/qemu_arm/u-boot.bin";

inline const std::string masked_svc = "mode=SVC irq=masked fiq=masked";
inline const std::string masked_hyp = "mode=HYP irq=masked fiq=masked";

// Larger than the image's code, and of a size that is no multiple of anything.
inline const Image& probe_image() {
  static const Image image(probe_kernel(200'001));
  return image;
}

inline void expect_kernel_entered(const Boot& boot, Address address, uint32_t machine_id,
                                  const std::string& mode) {
  const Buffer& kernel = probe_image().kernel;
  EXPECT_EQ(boot.line("entry")["address"], address);
  EXPECT_EQ(boot.line("entry")["r0"], 0U);
  EXPECT_EQ(boot.line("entry")["r1"], machine_id);
  EXPECT_THAT(boot.line("cpu").text, testing::StartsWith(mode));
  EXPECT_THAT(boot.line("cpu").text, testing::HasSubstr("mmu=off dcache=off"));
  EXPECT_EQ(boot.line("self")["checksum"], probe_checksum(kernel));

  // Byte for byte, but for the one word in which the probe tells libfdt where its guard is.
  const Buffer found = boot.memory(address, kernel.size());
  const auto first = std::ranges::mismatch(found, kernel).in1 - found.begin();
  const auto rest = std::min<size_t>(align_down<size_t>(first, 4) + 4, kernel.size());
  EXPECT_TRUE(std::equal(found.begin() + rest, found.end(), kernel.begin() + rest));
  EXPECT_THAT(boot.output(), testing::HasSubstr("probe: done\n"));
}
