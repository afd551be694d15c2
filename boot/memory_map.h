// The fixed points of the memory map; image/loader.ld derives the rest. Macros, because the
// assembler, the linker scripts and image/pack.sh read this file too.

#pragma once

#define KERNEL_ADDRESS 0x80060000
#define LINK_ADDRESS 0x81800000

// The kernel has to end below the loader that is decoding it.
#define KERNEL_MAX_BYTES (LINK_ADDRESS - KERNEL_ADDRESS)

#define ZERO_AREA_BYTES 32
#define BOOT_STACK_BYTES 8192

// The decoder's table, in 32-bit cells: its fixed models, and a literal coder for each context.
#define PROBABILITY_CELLS(lc, lp) (1846 + (768 << ((lc) + (lp))))
