// Machines in QEMU, and what is left of a boot: the probe's report and the RAM.
#pragma once

#include <array>

#include "tests/support/files.h"
#include "tests/support/process.h"

struct Machine {
  // Nothing but a processor and RAM from 0, where it starts.
  static Machine bare(const std::string& cpu);

  // The virt board. With `hyp`, it starts in HYP mode.
  static Machine virt(bool hyp = false);

  Machine& add(const Arguments& more);
  Machine& load(Bytes bytes, Address address);
  Machine& add_drive(const Path& folder);

  Arguments command;
  Address ram_base;
  Path ram_file;
};

// The program for address 0 of a bare machine that sets the CPSR's control byte (unless that is 0)
// and r0 to r2, and jumps.
Buffer launcher(uint32_t control_byte, std::array<uint32_t, 3> registers, Address entry);

// The key=value pairs of one line of the report.
struct ReportLine {
  uint64_t operator[](const std::string& key) const;

  std::string text;
};

class Boot {
 public:
  // Runs the machine until its program stops it.
  explicit Boot(const Machine& machine);

  const std::string& output() const { return output_; }

  // The lines of that kind, without their first word; line() throws unless there is just one.
  std::vector<ReportLine> lines(const std::string& kind) const;
  ReportLine line(const std::string& kind) const;

  Buffer memory(uint64_t address, uint64_t size) const;

 private:
  Machine machine_;
  std::string output_;
};
