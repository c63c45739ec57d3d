/*
 * Puts together QEMU command lines, runs them and takes apart what they leave. A Machine starts
 * from bare() or virt(), with a scratch file as its RAM, and add(), load() and add_drive() append
 * arguments to it. Boot runs it to the end in its constructor; after that it serves report lines
 * from the output and bytes from the RAM file.
 */
#include "tests/support/qemu.h"

#include <fstream>
#include <sstream>

namespace {

// The RAM is a file, so that it can be read when the machine has stopped.
Machine make_machine(const std::string& board, const std::string& cpu, Address ram_base) {
  const Path ram = scratch_path("ram");
  return {{"qemu-system-arm", "-nodefaults", "-display", "none", "-semihosting", "-cpu", cpu, "-m",
           "512", "-M", board + ",memory-backend=ram", "-object",
           "memory-backend-file,id=ram,size=512M,share=on,mem-path=" + ram.string()},
          ram_base,
          ram};
}

}  // namespace

Machine Machine::bare(const std::string& cpu) { return make_machine("none", cpu, 0); }

Machine Machine::virt(bool hyp) {
  const std::string board = std::string("virt,highmem=off,virtualization=") + (hyp ? "on" : "off");
  return make_machine(board, "cortex-a15", 0x40000000).add({"-serial", "stdio"});
}

Machine& Machine::add(const Arguments& more) {
  command = command + more;
  return *this;
}

Machine& Machine::load(Bytes bytes, Address address) {
  const Path file = write_file(scratch_path("blob"), bytes);
  return add({"-device", "loader,force-raw=on,addr=0x" + hex(address) + ",file=" + file.string()});
}

Machine& Machine::add_drive(const Path& folder) {
  return add({"-drive", "if=virtio,format=raw,readonly=on,file=fat:" + folder.string()});
}

Buffer launcher(uint32_t control_byte, std::array<uint32_t, 3> registers, Address entry) {
  constexpr size_t vectors_size = 32;
  Buffer program = read_file(arm_build_dir / "launcher.bin");
  // Overwrites what follows the 32 bytes of vectors with the control byte, the registers and the
  // entry, so launcher.bin has to keep them in that order.
  std::ranges::copy(packed(control_byte, registers, entry), program.begin() + vectors_size);
  return program;
}

uint64_t ReportLine::operator[](const std::string& key) const {
  // The added spaces make the key match as a whole word, even at the start. They also make the
  // position right for `text`: in "a=1 r0=ff", "r0" is found at 4, and the value starts at 4 + 2 +
  // 1.
  const size_t start = (" " + text).find(" " + key + "=");
  if (start == std::string::npos) throw std::runtime_error("no " + key + " in: " + text);
  return std::stoull(text.substr(start + key.size() + 1), nullptr, 16);
}

Boot::Boot(const Machine& machine) : machine_(machine), output_(run(machine.command)) {
  std::erase(output_, '\r');
}

std::vector<ReportLine> Boot::lines(const std::string& kind) const {
  const std::string start = "probe: " + kind + " ";
  std::vector<ReportLine> found;
  std::istringstream text(output_);
  for (std::string line; std::getline(text, line);) {
    // Whatever stands before the probe's words on the same line is dropped.
    if (const size_t at = line.find(start); at != std::string::npos) {
      found.push_back({line.substr(at + start.size())});
    }
  }
  return found;
}

ReportLine Boot::line(const std::string& kind) const {
  const std::vector<ReportLine> found = lines(kind);
  if (found.size() != 1) throw std::runtime_error("not one '" + kind + "' line in:\n" + output_);
  return found[0];
}

Buffer Boot::memory(uint64_t address, uint64_t size) const {
  Buffer bytes(size);
  std::ifstream file(machine_.ram_file, std::ios::binary);
  // The file starts at the RAM's base: on the virt board 0x40008000 is at offset 0x8000. A range
  // outside the file makes the stream fail.
  file.seekg(address - machine_.ram_base).read(reinterpret_cast<char*>(bytes.data()), size);
  if (!file) throw std::runtime_error("not in RAM: " + hex(address));
  return bytes;
}
