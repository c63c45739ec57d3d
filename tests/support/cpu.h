// An image in Unicorn, with nothing but RAM mapped and the system control coprocessor played by the
// test: it can be any processor, and sees every operation.
#pragma once

#include <functional>

#include "tests/support/image.h"

struct uc_struct;

class Cpu {
 public:
  enum Register { sp = 13, lr, pc, cpsr, spsr };

  // The RAM starts as garbage. The processor is a Cortex-A15 in SVC mode until `cp15` says
  // otherwise.
  Cpu(const Image& image, Address load_address, Address ram_base, uint32_t ram_size);
  Cpu(const Cpu&) = delete;
  ~Cpu();

  // A symbol's run address.
  Address at(const std::string& symbol) const { return load_address_ + image_[symbol]; }

  uint32_t get(int reg) const;
  void set(int reg, uint32_t value);

  Buffer read(Address address, size_t size) const;
  void write(Address address, Bytes bytes);
  void add_ram(Address base, uint32_t size);

  // Throws unless the code gets to `stop`.
  void run(Address start, Address stop);

  // Runs a routine to its return.
  void call(const std::string& routine);

  // What a read of each coprocessor register gives; writes land here too.
  std::map<std::string, uint32_t> cp15;

  // Each operation in order: "NAME?" for a read, "NAME=hex" for a write, "NAME" for a write of 0.
  std::vector<std::string> operations;

  bool pretend_hyp = false;  // Only to MRS.
  std::function<void(Address)> on_instruction;
  std::function<void(Address, int size)> on_load, on_store;
  std::function<void(const std::string& name, uint32_t value)> on_cp15_write;

 private:
  void step(Address address);
  void play_cp15(uint32_t instruction);

  const Image& image_;
  Address load_address_;
  uc_struct* engine_ = nullptr;
  uint64_t steps_ = 0;
};

// The words of a text, for comparing with `operations`.
std::vector<std::string> words(const std::string& text);
