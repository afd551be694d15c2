/*
 * Prepares a board as a boot firmware would, through its public interface. load_elf and
 * pass_command_line only fill RAM and registers for a later run, while set_up_processor runs two
 * instructions itself and overwrites v0 and v1.
 */
#include "board/firmware.h"

#include <stdexcept>

namespace {

// The firmware's own memory, below the kernel area.
constexpr uint32_t code_address = 0x80001000;
// The page up to strings_address holds 1024 words, argv's closing null included.
constexpr uint32_t argv_address = 0x80002000;
constexpr uint32_t strings_address = 0x80003000;

// Offsets in the ELF header and in a program header.
constexpr size_t e_entry = 24, e_phoff = 28, e_phnum = 44;
constexpr size_t p_type = 0, p_offset = 4, p_paddr = 12, p_filesz = 16;
constexpr uint32_t elf_magic = 0x7f454c46;
constexpr uint32_t pt_load = 1;

constexpr uint32_t cp0_status = 12;
constexpr uint32_t cp0_config = 16;
constexpr uint32_t uncached_accelerated = 7;

// mtc0(v0, 16) gives 0x40828000.
constexpr uint32_t mtc0(Register from, uint32_t to) { return 0x40800000 | from << 16 | to << 11; }

}  // namespace

uint32_t load_elf(Board& board, const Bytes& elf) {
  const size_t header = get_number(elf, e_phoff);
  if (get_number(elf, 0) != elf_magic || get_number(elf, e_phnum, 2) != 1 ||
      get_number(elf, header + p_type) != pt_load) {
    throw std::runtime_error("not an ELF file of one loadable segment");
  }
  // Only p_filesz bytes are written; memory behind them keeps what it held.
  board.write(get_number(elf, header + p_paddr),
              slice(elf, get_number(elf, header + p_offset), get_number(elf, header + p_filesz)));
  return get_number(elf, e_entry);
}

// Only the processor itself can write Config.
void set_up_processor(Board& board, uint32_t status) {
  Bytes code;
  put_number(code, mtc0(v0, cp0_config));
  put_number(code, mtc0(v1, cp0_status));
  board.write(code_address, code);
  board.set(v0, uncached_accelerated);
  board.set(v1, status);
  // The goal lies just behind the two instructions, at 0x80001008, so whatever is there does not
  // run.
  if (board.run(code_address, {.address = code_address + code.size()}).outcome !=
      Outcome::arrived) {
    throw std::runtime_error("the processor did not take its settings");
  }
}

void pass_command_line(Board& board, const std::vector<std::string>& words) {
  Bytes argv;
  Bytes strings;
  put_number(argv, strings_address);  // argv[0], the program's name: empty.
  put_string(strings, "");
  for (const std::string& word : words) {
    // The address is taken before the word is appended: the empty name fills one byte, so the
    // first word lies at 0x80003001.
    put_number(argv, strings_address + strings.size());
    put_string(strings, word);
  }
  board.set(a0, 1 + words.size());
  board.set(a1, argv_address);
  // Has to come before the null is appended: with one word, argv holds 8 bytes here and a2 becomes
  // 0x80002008.
  board.set(a2, argv_address + argv.size());  // argv's closing null is an empty list too.
  board.set(a3, board.ram_bytes());
  put_number(argv, 0);
  board.write(argv_address, argv);
  board.write(strings_address, strings);
}
