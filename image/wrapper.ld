/* The ELF wrapper: the raw image as one segment at the kernel's own address. The linker is given
   the image as the binary file loader.bin, and names the _binary_loader_bin_* symbols after it. */

#include "boot/memory_map.h"

OUTPUT_FORMAT("elf32-tradbigmips")
ENTRY(startup)

SECTIONS {
  .text KERNEL_ADDRESS : {
    startup = .;
    *(.data)
  }
}
