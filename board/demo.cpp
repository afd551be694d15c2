// demo WRAPPER RAM_MIB: boots the image and shows the console. Fails if no kernel was started, or
// if it crashed.

#include <iostream>
#include <string>

#include "board/board.h"
#include "board/firmware.h"

namespace {

// Enough for the largest kernel, however badly it compresses.
constexpr uint64_t loader_instructions = 10'000'000'000;
// Far more than Linux takes to get to where it waits for a timer, which this board lacks.
constexpr uint64_t kernel_instructions = 50'000'000;

bool demo(const Bytes& wrapper, uint32_t ram_mib) {
  Board board(Core::mips_24kc, ram_mib);
  pass_command_line(board, {"console=ttyS0,115200"});
  // The wrapper has the image loaded at the very address where the kernel will start.
  const uint32_t entry = load_elf(board, wrapper);

  const Run loader = board.run(entry, {.address = entry, .max_instructions = loader_instructions});
  std::cout << loader.console << std::flush;
  if (loader.outcome != Outcome::arrived) {
    std::cout << "\n[board: no kernel was started; the loader " << loader.outcome << "]\n";
    return false;
  }

  const Run kernel = board.run(entry, {.max_instructions = kernel_instructions});
  std::cout << kernel.console << "\n[board: end of the run; the kernel " << kernel.outcome << "]\n";
  return kernel.outcome != Outcome::crashed;
}

}  // namespace

int main(int argc, char** argv) try {
  if (argc != 3) {
    throw std::runtime_error("usage: demo WRAPPER RAM_MIB");
  }
  return demo(read_file(argv[1]), std::stoul(argv[2])) ? 0 : 1;
} catch (const std::exception& error) {
  std::cerr << "demo: " << error.what() << "\n";
  return 1;
}
