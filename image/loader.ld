/* The image, and the memory behind it. Goes through the C preprocessor. */

#include "boot/memory_map.h"
#include "boot/mips.h"

ENTRY(startup)

SECTIONS {
  . = LINK_ADDRESS;
  .text : SUBALIGN(4) {
    *(.startup)
    *(.text .text.*)
  }
  .strings : {
    *(.rodata.str1.4)
    . = ALIGN(4);
  }
  .payload : {
    payload_start = .;
    *(.payload)
    payload_end = .;
  }

  /* The image ends here: what follows is only addresses. */
  zero_area = ALIGN(payload_end, CACHE_LINE_BYTES);
  boot_stack_top = zero_area + ZERO_AREA_BYTES + BOOT_STACK_BYTES;
  probability_area = boot_stack_top;

  /DISCARD/ : { *(.MIPS.abiflags .reginfo .pdr .comment) }

  /* Whatever else would need memory is gathered here, to be refused. */
  .constructors : { *(.preinit_array* .init_array* .fini_array* .ctors* .dtors*) }
  .writable : { INPUT_SECTION_FLAGS(SHF_ALLOC & SHF_WRITE) *(*) *(COMMON) }
  .stray : { INPUT_SECTION_FLAGS(SHF_ALLOC) *(*) }
}

ASSERT(startup == LINK_ADDRESS, "startup must be the image's first byte.")
ASSERT(SIZEOF(.constructors) == 0, "The image cannot hold a constructor: nothing would run it.")
ASSERT(SIZEOF(.writable) == 0, "The image cannot hold writable data: use the stack.")
ASSERT(SIZEOF(.stray) == 0, "The image cannot hold a table or a stray section.")
