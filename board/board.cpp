/*
 * Runs MIPS code under Unicorn and records its CP0 moves, cache operations, barriers and accesses
 * outside the expected map. The constructor prepares memory, devices and hooks; run() then hands
 * control to Unicorn, which calls back into on_instruction, on_access and on_transmit. These share
 * the goal, the growing result and two pending notes, likely_branch_ and cp0_read_into_, which
 * only a later instruction can settle. finish() sets the outcome and asks Unicorn to stop, after
 * which run() hands the result over.
 */
#include "board/board.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace {

constexpr uint32_t kseg0 = 0x80000000;
constexpr uint32_t kseg1 = 0xa0000000;
constexpr uint32_t mib = 1 << 20;
constexpr uint32_t page = 0x1000;

// Physical addresses, by which Unicorn maps.
constexpr uint32_t ram_window_end = 0x10000000;
constexpr Range chip_registers = {0x18000000, 0x18100000};
constexpr Range uart = {0x18020000, 0x18020000 + page};
constexpr uint32_t revision_register = 0x18060090;

constexpr uint32_t ar9132_revision = 0xb1;
constexpr uint32_t THR = 0x00;
constexpr uint32_t LSR = 0x14;

// Drops the segment bits: 0x80060000 and 0xa0060000 both become 0x00060000.
constexpr uint32_t physical(uint32_t address) { return address & 0x1fffffff; }

bool holds(Range range, uint32_t address, uint32_t bytes) {
  // Subtracting from the end, once the address is known to lie below it, cannot wrap as address +
  // bytes could near the top of memory.
  return address >= range.start && address < range.end && bytes <= range.end - address;
}

// Unicorn shows little of CP0 and ignores cache operations, so the board reads the instructions.
struct Instruction {
  uint32_t word;

  Register rs() const { return Register(word >> 21 & 31); }
  Register rt() const { return Register(word >> 16 & 31); }
  // Register 16 with select 1 gives 48, the numbering that Event::target uses.
  uint32_t cp0_register() const { return (word >> 11 & 31) + 32 * (word & 7); }
  int32_t immediate() const { return static_cast<int16_t>(word); }

  bool is_nop() const { return word == 0; }
  bool is_ehb() const { return word == 0xc0; }
  // The mask drops the stype field, so a sync of any type counts.
  bool is_sync() const { return (word & ~0x7c0) == 0x0f; }
  bool is_cache() const { return word >> 26 == 0x2f; }
  bool is_mfc0() const { return word >> 21 == 0x200; }
  bool is_mtc0() const { return word >> 21 == 0x204; }
  bool is_addiu_sp_sp() const { return word >> 16 == 0x27bd; }
  bool is_branch_likely() const {
    // The first test takes opcodes 0x14 to 0x17; the second takes the REGIMM forms whose rt is 2,
    // 3, 0x12 or 0x13.
    return word >> 28 == 5 || (word >> 26 == 1 && (rt() & 0x0e) == 2);
  }
  bool is_jump_to_itself(uint32_t address) const {
    // The first word is beq zero, zero, -1: the offset counts from the delay slot, so it leads
    // back to the branch. The second is a j whose 26-bit index is its own address.
    return word == 0x1000ffff || word == (0x08000000 | (address >> 2 & 0x03ffffff));
  }
};

void check(uc_err error) {
  if (error != UC_ERR_OK) {
    throw std::runtime_error(uc_strerror(error));
  }
}

uc_engine* open_engine(Core core) {
  // Indexed by Core, so the order has to follow that enum.
  constexpr int models[] = {UC_CPU_MIPS32_4KC, UC_CPU_MIPS32_24KC, UC_CPU_MIPS32_74KF};
  uc_engine* engine;
  check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &engine));
  // Unicorn accepts a model only before the engine is first used, so this comes straight after
  // opening.
  check(uc_ctl_set_cpu_model(engine, models[static_cast<int>(core)]));
  return engine;
}

int unicorn_name(Register name) {
  return name == hi ? UC_MIPS_REG_HI : name == lo ? UC_MIPS_REG_LO : UC_MIPS_REG_0 + int{name};
}

Bytes junk_ram(uint32_t ram_mib) {
  if (ram_mib == 0 || ram_mib > ram_window_end / mib) {
    throw std::runtime_error("the emulated board takes 1 to 256 MiB of RAM");
  }
  // One MiB is generated once and then repeated, so boards of equal size start with equal RAM.
  static const Bytes pattern = junk(mib, 1);
  Bytes ram;
  ram.reserve(ram_mib * mib);
  while (ram_mib-- > 0) {
    ram.insert(ram.end(), pattern.begin(), pattern.end());
  }
  return ram;
}

}  // namespace

// ram_ is declared before engine_, so the engine is closed before the memory mapped into it is
// freed. The hooks keep a pointer to this object, which therefore has to stay where it is.
Board::Board(Core core, uint32_t ram_mib)
    : ram_(junk_ram(ram_mib)), engine_(open_engine(core), [](uc_engine* e) { uc_close(e); }) {
  map_devices();
  add_hooks();
  map.loads = map.stores = {{kseg0, kseg0 + ram_bytes()}, {kseg1, kseg1 + ram_bytes()}};

  const Bytes words = junk(4 * register_count, 2);
  // Begins after register zero, which is hardwired to 0.
  for (int name = at; name < register_count; ++name) {
    set(Register(name), get_number(words, 4 * name));
  }
}

void Board::map_devices() {
  uc_engine* engine = engine_.get();
  // Unicorn works directly on the vector's storage, so ram_ must not be resized or reallocated
  // from here on.
  check(uc_mem_map_ptr(engine, 0, ram_bytes(), UC_PROT_ALL, ram_.data()));
  // Linux finds the size of RAM by the address at which it repeats.
  if (2 * ram_bytes() <= ram_window_end) {
    // With 32 MiB, physical 0x02000000 is address 0 again. With 256 MiB a second copy would cover
    // the chip's registers, so there is none.
    check(uc_mem_map_ptr(engine, ram_bytes(), ram_bytes(), UC_PROT_ALL, ram_.data()));
  }

  // Leaves out the UART's page, because Unicorn refuses overlapping mappings and that page is
  // mapped with callbacks below.
  for (Range plain :
       {Range{chip_registers.start, uart.start}, Range{uart.end, chip_registers.end}}) {
    check(uc_mem_map(engine, plain.start, plain.end - plain.start, UC_PROT_READ | UC_PROT_WRITE));
  }
  Bytes revision;
  put_number(revision, ar9132_revision);
  check(uc_mem_write(engine, revision_register, revision.data(), revision.size()));

  const uc_cb_mmio_read_t read_uart = [](uc_engine*, uint64_t offset, unsigned,
                                         void* board) -> uint64_t {
    // The offset counts from the start of the UART's page. Registers other than LSR read as 0.
    return offset == LSR ? static_cast<Board*>(board)->line_status() : 0;
  };
  const uc_cb_mmio_write_t write_uart = [](uc_engine*, uint64_t offset, unsigned, uint64_t value,
                                           void* board) {
    if (offset == THR) {
      static_cast<Board*>(board)->on_transmit(value);
    }
  };
  check(uc_mmio_map(engine, uart.start, uart.end - uart.start, read_uart, this, write_uart, this));
}

void Board::add_hooks() {
  const uc_cb_hookcode_t code = [](uc_engine*, uint64_t address, uint32_t, void* board) {
    static_cast<Board*>(board)->on_instruction(address);
  };
  const uc_cb_hookmem_t access = [](uc_engine*, uc_mem_type type, uint64_t address, int bytes,
                                    int64_t value, void* board) {
    static_cast<Board*>(board)->on_access(type == UC_MEM_WRITE, address, bytes, value);
  };
  // A range that ends before it begins stands for every address.
  uc_hook hook;
  check(uc_hook_add(engine_.get(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(code), this, 1, 0));
  check(uc_hook_add(engine_.get(), &hook, UC_HOOK_MEM_READ | UC_HOOK_MEM_WRITE,
                    reinterpret_cast<void*>(access), this, 1, 0));
}

Bytes Board::read(uint32_t address, size_t count) const {
  return slice(ram_, physical(address), count);
}

void Board::write(uint32_t address, const Bytes& bytes) {
  if (physical(address) + bytes.size() > ram_.size()) {
    throw std::out_of_range("write past the end of RAM");
  }
  std::ranges::copy(bytes, ram_.begin() + physical(address));
}

uint32_t Board::get(Register name) const {
  uint32_t value = 0;
  check(uc_reg_read(engine_.get(), unicorn_name(name), &value));
  return value;
}

void Board::set(Register name, uint32_t value) {
  check(uc_reg_write(engine_.get(), unicorn_name(name), &value));
}

Registers Board::registers() const {
  Registers all;
  for (int name = zero; name < register_count; ++name) {
    all[name] = get(Register(name));
  }
  return all;
}

Run Board::run(uint32_t from, const Goal& goal) {
  goal_ = goal;
  // A fresh Run has the outcome crashed, which stands unless finish() replaces it.
  run_ = {};
  running_ = true;
  // A branch left from the previous run could match an address in this one and cut its record.
  likely_branch_.reset();
  // Only finish() gives an outcome: if Unicorn stops of its own accord, the program has crashed.
  uc_emu_start(engine_.get(), from, 0, 0, 0);
  return std::move(run_);
}

void Board::finish(Outcome outcome) {
  run_.outcome = outcome;
  running_ = false;
  uc_emu_stop(engine_.get());
}

uint32_t Board::instruction_at(uint32_t address) const {
  // The remainder folds the second copy of RAM onto the first, and lets a look at the word after
  // the last one wrap to the start.
  const uint8_t* bytes = &ram_[physical(address) % ram_bytes()];
  return bytes[0] << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3];
}

// Unicorn reports the delay slot of a branch-likely even when it is annulled, which shows only
// afterwards: the branch falls through.
void Board::forget_annulled_slot(uint32_t address) {
  // After a branch at 0x80001000, address 0x80001004 is its slot and decides nothing. 0x80001008
  // means the slot was annulled; any other address means the branch was taken, and the slot's
  // events stay.
  if (!likely_branch_ || address == likely_branch_->address + 4) {
    return;
  }
  if (address == likely_branch_->address + 8) {
    run_.record.resize(likely_branch_->events_before);
    // An mfc0 in the slot has just lost its event, so its value must not be written into an older
    // one.
    cp0_read_into_.reset();
  }
  likely_branch_.reset();
}

void Board::on_instruction(uint32_t address) {
  forget_annulled_slot(address);
  if (cp0_read_into_) {
    // The hook runs before each instruction, so the result of an mfc0 can first be read here,
    // while its event is still the last. This precedes the checks that end a run, so an mfc0 right
    // before the goal gets its value too.
    run_.record.back().value = get(*cp0_read_into_);
    cp0_read_into_.reset();
  }
  if (!running_) {  // A stop that is asked for in a delay slot takes effect late.
    return finish(run_.outcome);
  }

  const Instruction instruction{instruction_at(address)};
  // Tested before the loop and the limit: a goal that lies on a self-branch, or is reached with
  // the last permitted instruction, still counts as arrived.
  if (address == goal_.address && run_.instructions > 0) {
    return finish(Outcome::arrived);
  }
  // With anything but a nop in the delay slot, the loop would still do work on each turn.
  if (instruction.is_jump_to_itself(address) && Instruction{instruction_at(address + 4)}.is_nop()) {
    return finish(Outcome::halted);
  }
  // With a limit of 3, three instructions are counted and the fourth ends the run.
  if (run_.instructions == goal_.max_instructions) {
    return finish(Outcome::runaway);
  }
  ++run_.instructions;

  if (instruction.is_branch_likely()) {
    likely_branch_ = {address, run_.record.size()};
  } else if (instruction.is_addiu_sp_sp()) {
    // The addition has not happened yet, so the new sp is worked out here: 0x81802000 with
    // immediate 0xffe0 gives 0x81801fe0. Changes to sp by other instructions are not seen.
    run_.lowest_sp = std::min(run_.lowest_sp, get(sp) + instruction.immediate());
  } else if (instruction.is_cache()) {
    run_.record.push_back(
        {Event::cache, get(instruction.rs()) + instruction.immediate(), instruction.rt()});
  } else if (instruction.is_mtc0()) {
    run_.record.push_back({Event::cp0_write, instruction.cp0_register(), get(instruction.rt())});
  } else if (instruction.is_mfc0()) {
    run_.record.push_back({Event::cp0_read, instruction.cp0_register()});
    cp0_read_into_ = instruction.rt();
  } else if (instruction.is_sync()) {
    run_.record.push_back({Event::sync});
  } else if (instruction.is_ehb()) {
    run_.record.push_back({Event::ehb});
  }
}

void Board::on_access(bool is_store, uint32_t address, int bytes, uint32_t value) {
  // An access has to fit inside a single range; one that straddles two adjoining ranges is
  // recorded.
  if (std::ranges::any_of(is_store ? map.stores : map.loads,
                          [&](Range range) { return holds(range, address, bytes); })) {
    return;
  }
  const bool is_uart = holds(uart, physical(address), bytes);
  if (is_store) {
    run_.record.push_back({is_uart ? Event::uart_store : Event::store, address, value, bytes});
  } else {
    // The value is left at 0, since the hook runs before the load has fetched anything.
    run_.record.push_back({is_uart ? Event::uart_load : Event::load, address, 0, bytes});
  }
}

void Board::on_transmit(char c) {
  run_.console += c;
  // Waits for the newline so that the line is complete. An empty text would be found in any output
  // and end the run at its first newline, hence the test for it.
  if (c == '\n' && !goal_.console_line.empty() &&
      run_.console.find(goal_.console_line) != std::string::npos) {
    finish(Outcome::arrived);
  }
}

std::ostream& operator<<(std::ostream& out, const Event& event) {
  // In the order of Event::Kind, which indexes it.
  constexpr const char* kinds[] = {"load",      "store", "uart_load", "uart_store", "cp0_read",
                                   "cp0_write", "cache", "sync",      "ehb"};
  return out << kinds[event.kind] << std::hex << "(0x" << event.target << ", 0x" << event.value
             << std::dec << ", " << event.bytes << ")";
}

std::ostream& operator<<(std::ostream& out, Outcome outcome) {
  // In the order of Outcome, and worded to follow a subject, as in "the loader halted".
  constexpr const char* outcomes[] = {"arrived", "halted", "was still running", "crashed"};
  return out << outcomes[static_cast<int>(outcome)];
}
