// What a boot firmware does before it jumps.

#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/board.h"

// Places the one segment of an ELF file as its program header says, and returns the entry.
uint32_t load_elf(Board& board, const Bytes& elf);

// Leaves Status as given, and kseg0 in a cache mode that the loader has to change.
void set_up_processor(Board& board, uint32_t status);

// Passes a command line as Linux expects it: a0 = argc, a1 = argv, a2 = an empty environment,
// a3 = the size of RAM.
void pass_command_line(Board& board, const std::vector<std::string>& words);
