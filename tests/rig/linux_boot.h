/*
 * Packs a kernel and runs the loader on it as soon as the object is constructed, leaving the board
 * ready to run the kernel and the loader's figures ready to compare with the limits.
 */
#pragma once

#include <string>
#include <vector>

#include "board/board.h"
#include "board/firmware.h"
#include "tests/rig/make.h"

// Real Linux, packed, loaded through the wrapper, and run up to the hand-off.
struct LinuxBoot {
  static constexpr uint32_t max_instructions_per_byte = 245;
  static constexpr uint32_t max_own_bytes = 10'240;

  explicit LinuxBoot(const std::vector<std::string>& command_line) {
    pass_command_line(board, command_line);
    loader = board.run(load_elf(board, image.wrapper),
                       {.address = kernel_address, .max_instructions = 1'000'000'000});
  }

  double instructions_per_byte() const { return 1.0 * loader.instructions / image.stream().size(); }
  uint32_t stack_bytes() const { return image.initial_sp() - loader.lowest_sp; }

  const Bytes kernel = read_file(obj_folder() / "linux/kernel.bin");
  // Members are initialised in the order of declaration, so kernel has to stay above image.
  const Image image = pack(kernel);
  Board board;
  Run loader;
};
