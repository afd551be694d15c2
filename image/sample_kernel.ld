#include "boot/memory_map.h"

ENTRY(sample_kernel)

SECTIONS {
  .text KERNEL_ADDRESS : { *(.entry) *(.text .text.* .rodata*) }
  /DISCARD/ : { *(*) }
}
