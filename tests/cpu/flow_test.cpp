// Whole boots on a processor whose caches are modelled, with garbage in RAM and nothing at all at
// the link addresses.

#include <gmock/gmock.h>

#include <set>

#include "tests/support/cpu.h"
#include "tests/support/trees.h"

namespace {

using testing::ElementsAre;
using testing::EndsWith;

constexpr Address ram = 0x80000000;
constexpr Address kernel_address = ram + 0x208000;  // By the tree; the guess is 2 MiB lower.
constexpr Address tree_address = ram + 0x1000;
constexpr uint32_t line_size = 64;

const Image& image() {
  static const Image packed_once(code_like(0x3003));
  return packed_once;
}

// A write-back data cache that never evicts, and an instruction cache that keeps everything.
class Board : public Cpu {
 public:
  explicit Board(Address load_address) : Cpu(image(), load_address, ram, 0x400000) {
    static const Buffer tree =
        compile_tree(R"(memory { device_type = "memory"; reg = <0x80200000 0x200000>; };)");
    write(tree_address, tree);
    set(1, 0x1234);
    set(2, tree_address);

    on_store = [this](Address address, int size) {
      for (Address word = address & ~3U; word < address + size; word += 4) {
        if ((cp15["SCTLR"] & 4) != 0) dirty.insert(word);
        unfetchable.insert(word);
      }
    };
    on_cp15_write = [this](const std::string& name, uint32_t value) {
      if (name == "flush-line") {
        dirty.erase(dirty.lower_bound(value), dirty.lower_bound(value + line_size));
      }
      if (name == "inv-I")
        std::erase_if(unfetchable, [&](Address at) { return !dirty.contains(at); });
    };
    on_instruction = [this](Address address) { watch(address); };
  }

  // In two legs, since the image's own code may lie at the kernel's address at first.
  void boot(const std::string& entry) {
    on_instruction = [this, watch = on_instruction](Address address) {
      watch(address);
      if (address == jump_ + moved_by) set(pc, ram);
    };
    run(at(entry), ram);
    on_instruction = nullptr;
    run(jump_ + moved_by, kernel_address);
  }

  void expect_kernel_entry(uint32_t machine_id) {
    EXPECT_THAT((std::array{get(0), get(1), get(2)}), ElementsAre(0, machine_id, tree_address));
    EXPECT_EQ(cp15["SCTLR"] & 5, 0U) << "MMU and data cache are off";
    EXPECT_TRUE(read(kernel_address, image().kernel.size()) == image().kernel);
    EXPECT_EQ(unfetchable.lower_bound(kernel_address),
              unfetchable.lower_bound(kernel_address + image().kernel.size()))
        << "some of the kernel was not cleaned";
    EXPECT_EQ(stale_fetches, 0);
    EXPECT_EQ(text, "Uncompressing Qelta... done, booting the kernel.\n");
  }

  std::set<Address> dirty, unfetchable;  // Words.
  int stale_fetches = 0;
  Address moved_by = 0;
  std::vector<std::string> steps;
  std::string text;

 private:
  void watch(Address address) {
    stale_fetches += unfetchable.contains(address);
    if (address == char_out_ + moved_by) text += static_cast<char>(get(0));
    if (address == enable_ + moved_by) steps.push_back("enable");
    if (address == fixup_ + moved_by) steps.push_back("fix-up");
    if (address == relocate_ + moved_by) {
      steps.push_back("relocate");
      copy_distance_ = relocated_copy_of(get(4) + image().kernel.size()) - (check_ & ~31U);
    }
    if (copy_distance_ != 0 && address == check_ + copy_distance_) moved_by = copy_distance_;
  }

  const Address char_out_ = at("boot_char_out"), enable_ = at("caches_enable"),
                fixup_ = at("fixup_and_decompress"), check_ = at("relocation_check"),
                relocate_ = at("relocate_image"), jump_ = at("jump_to_kernel");
  Address copy_distance_ = 0;
};

TEST(Flow, TakesEachTurnAtItsExactBoundary) {
  const Address kernel_end = kernel_address + image().kernel.size();
  const Address far_below = kernel_address - 0x103ff8 - image()["bss_end"];
  const Address just_below = kernel_address - 0x14000 - image()["stack_end"];
  const Address around = kernel_address - (image()["relocation_check"] - 8);
  const Address just_above = align_up(kernel_end - image()["fixup_and_decompress"], 4);
  const std::pair<Address, std::string> cases[] = {
      {far_below, "enable fix-up"},
      {far_below + 4, "fix-up enable"},
      {just_below, "fix-up enable"},
      {just_below + 8, "relocate fix-up enable"},
      {around - 4, "relocate fix-up enable"},
      {around, "enable relocate fix-up"},
      {just_above - 4, "enable relocate fix-up"},  // The copy lands closest to the running code.
      {just_above, "enable fix-up"}};
  for (const auto& [load_address, steps] : cases) {
    SCOPED_TRACE(hex(load_address));
    Board board(load_address);
    board.boot("image_start");
    EXPECT_EQ(board.steps, words(steps));
    board.expect_kernel_entry(0x1234);
  }
}

TEST(Flow, WritesOnlyWhatItOwns) {
  Board board(ram + 0x300004);
  Address lowest_sp = highest_address;
  board.on_instruction = [&](Address) {
    if (board.get(Cpu::sp) != 0) lowest_sp = std::min(lowest_sp, board.get(Cpu::sp));
    if (board.get(Cpu::pc) == board.at("unpack_kernel")) {
      EXPECT_EQ(board.get(Cpu::sp) % 8, 0U);
    }
  };
  board.on_store = [&](Address address, int size) {
    const auto in = [&](Address start, Address end) {
      return address >= start && address + size <= end;
    };
    EXPECT_TRUE(in(kernel_address - 0x4000, kernel_address + image().kernel.size()) ||
                in(board.at("got_start"), board.at("got_end")) ||
                in(board.at("bss_start"), board.at("stack_end") + 0x10000))
        << hex(address);
  };
  board.boot("image_start");
  EXPECT_GE(lowest_sp, board.at("bss_end"));
}

// With the MMU off, a real processor faults on any access that is not aligned.
TEST(Flow, ReadsNoTreeOutOfAlignment) {
  constexpr Address struct_offset_low_byte = tree_address + 11;
  for (const bool is_r2_odd : {true, false}) {
    Board board(ram + 0x300000);
    if (is_r2_odd) {
      board.set(2, tree_address + 1);
    } else {
      board.write(struct_offset_low_byte,
                  packed<uint8_t>(board.read(struct_offset_low_byte, 1)[0] + 1));
    }
    board.on_load = [](Address address, int size) {
      EXPECT_EQ(address % size, 0U) << hex(address);
    };
    board.run(board.at("image_start"), ram + 0x8000);
  }
}

TEST(Flow, EveryFatalErrorHaltsWithItsMessage) {
  const std::pair<std::string, std::string> cases[] = {
      {"image_start", "XZ-compressed data is corrupt"},
      {"__aeabi_idiv0", "Attempting division by 0!"},
      {"__stack_chk_fail", "detected buffer overflow"}};
  for (const auto& [start, message] : cases) {
    Board board(ram + 0x300000);
    board.write(board.at("payload_size_word"), packed(0x3002));
    board.set(Cpu::sp, board.at("stack_end"));
    Address previous = 0;
    board.on_instruction = [&, watch = board.on_instruction](Address address) {
      watch(address);
      if (std::exchange(previous, address) == address) board.set(Cpu::pc, ram);  // It spins.
    };
    board.run(board.at(start), ram);
    EXPECT_THAT(board.text, EndsWith("\n\n" + message + "\n\n -- System halted"));
    EXPECT_EQ(board.read(board.get(0), message.size()), buffer_of(message)) << "for a debugger";
  }
}

// As the stub leaves things: the image and the tree written through the firmware's caches.
void prepare_hand_over(Board& board, uint32_t tree_size) {
  board.cp15["SCTLR"] |= 5;
  for (Address word = 0; word < tree_size; word += 4) board.dirty.insert(tree_address + word);
  for (Address word = board.at("image_entry"); word < board.at("payload_start"); word += 4) {
    board.dirty.insert(word);
  }
  board.set(0, kernel_address);
  board.set(1, tree_address);
  board.set(2, tree_size);
}

TEST(HandOver, CleansAllThatIsReadOnceTheCachesAreOff) {
  Board board(ram + 0x300000);
  prepare_hand_over(board, 0x204);
  board.on_instruction = [&, watch = board.on_instruction](Address address) {
    watch(address);
    EXPECT_FALSE((board.cp15["SCTLR"] & 4) == 0 && board.dirty.contains(address)) << hex(address);
  };
  board.boot("uefi_handover_entry");

  board.expect_kernel_entry(0xffffffff);
  EXPECT_THAT(board.steps, ElementsAre("fix-up")) << "the firmware's mapping is kept";
  EXPECT_EQ(board.dirty.lower_bound(tree_address), board.dirty.lower_bound(tree_address + 0x204));
}

TEST(HandOver, InHypModeWithItsMmuOnTakesOverTheVectorsAndLastSwitchesItOff) {
  Board board(ram + 0x300000);
  prepare_hand_over(board, 4);
  board.pretend_hyp = true;
  board.cp15["HSCTLR"] = 0x40001005;
  board.run(board.at("uefi_handover_entry"), board.at("fixup_and_decompress"));

  EXPECT_EQ(board.cp15["HSCTLR"], 0x1005U) << "exceptions are taken in ARM state";
  EXPECT_EQ(board.get(4), kernel_address);
  const std::string vectors = "HVBAR=" + hex(board.at("hyp_reentry_vector_table"));
  EXPECT_FALSE(std::ranges::search(board.operations, words(vectors + " isb")).empty())
      << testing::PrintToString(board.operations);

  board.operations.clear();
  board.run(board.at("jump_to_kernel_from_hyp"), kernel_address);
  EXPECT_EQ(board.operations, words("HSCTLR? HSCTLR=1000 isb"));
}

}  // namespace
