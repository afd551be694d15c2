// An emulated board: a big-endian MIPS32 core, RAM, a UART, and the chip's other registers as plain
// storage. It has no caches and no timer; what would act on them goes into the record of a run.

#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "board/bytes.h"

enum class Core { mips_4kc, mips_24kc, mips_74kf };  // The first is release 1, the others 2.

// clang-format off
enum Register {
  zero, at, v0, v1, a0, a1, a2, a3, t0, t1, t2, t3, t4, t5, t6, t7,
  s0, s1, s2, s3, s4, s5, s6, s7, t8, t9, k0, k1, gp, sp, fp, ra, hi, lo, register_count
};
// clang-format on
using Registers = std::array<uint32_t, register_count>;

struct Range {
  uint32_t start;
  uint32_t end;  // Exclusive.
};

// The addresses that a program is expected to use. Nothing is protected: other accesses are carried
// out, and recorded.
struct MemoryMap {
  std::vector<Range> loads;
  std::vector<Range> stores;
};

struct Event {
  enum Kind { load, store, uart_load, uart_store, cp0_read, cp0_write, cache, sync, ehb };

  Kind kind;
  uint32_t target = 0;  // An address as the program gave it, or a CP0 register + 32 * its select.
  uint32_t value = 0;   // What was stored, or moved to or from CP0; a cache operation's code.
  int bytes = 4;        // The width of a load or store.

  bool operator==(const Event&) const = default;
};
using Record = std::vector<Event>;

enum class Outcome {
  arrived,  // At the goal, which for a boot is the hand-off.
  halted,   // In a loop of one branch.
  runaway,  // Still going when the instructions were used up.
  crashed,  // An exception, or an address with nothing behind it.
};

struct Goal {
  std::optional<uint32_t> address = {};  // The run ends before the instruction there,
  std::string console_line = {};         // or after a line of output that holds this text.
  uint64_t max_instructions = 100'000'000;
};

struct Run {
  Outcome outcome = Outcome::crashed;
  std::string console;
  Record record;
  uint64_t instructions = 0;  // Delay slots count, even those that a branch-likely annuls.
  uint32_t lowest_sp = UINT32_MAX;
};

std::ostream& operator<<(std::ostream& out, const Event& event);
std::ostream& operator<<(std::ostream& out, Outcome outcome);

struct uc_struct;

class Board {
 public:
  // Registers and RAM start out full of junk.
  explicit Board(Core core = Core::mips_24kc, uint32_t ram_mib = 32);
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // RAM, by its kseg0 or kseg1 address. The processor does not notice a write over code that it
  // has already run.
  Bytes read(uint32_t address, size_t count) const;
  void write(uint32_t address, const Bytes& bytes);
  uint32_t ram_bytes() const { return ram_.size(); }

  uint32_t get(Register name) const;
  void set(Register name, uint32_t value);
  Registers registers() const;

  // The first instruction is never taken for the goal: a boot may end at the address it began at.
  Run run(uint32_t from, const Goal& goal);

  MemoryMap map;  // At first all of RAM.

  // Answers each read of the line status register. At first: the transmitter is empty.
  std::function<uint32_t()> line_status = [] { return 0x60; };

 private:
  struct Branch {
    uint32_t address;
    size_t events_before;
  };

  void map_devices();
  void add_hooks();
  uint32_t instruction_at(uint32_t address) const;
  void forget_annulled_slot(uint32_t address);
  void on_instruction(uint32_t address);
  void on_access(bool is_store, uint32_t address, int bytes, uint32_t value);
  void on_transmit(char c);
  void finish(Outcome outcome);

  Bytes ram_;
  std::unique_ptr<uc_struct, void (*)(uc_struct*)> engine_;
  Goal goal_;
  Run run_;
  bool running_ = false;
  std::optional<Register> cp0_read_into_;
  std::optional<Branch> likely_branch_;
};
