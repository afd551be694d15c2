#include <stdint.h>

#include "boot/cache.h"
#include "boot/decode.h"
#include "boot/memory_map.h"
#include "boot/payload.h"
#include "boot/zero_area.h"
#include "console/console.h"

namespace {

[[noreturn]] void boot_halt() {
  console_printf("\nSystem halted!\n");
  for (;;) {
    asm volatile("");  // The optimiser may remove a loop that does nothing.
  }
}

}  // namespace

// The body of boot_main (hand_off.S). Returns the address to jump to, or halts.
extern "C" [[gnu::externally_visible]] uint32_t boot_load_kernel() {
  console_printf("\n\nQuorsel kernel loader for AR7XXX/AR9XXX\n");
  console_printf("Copyright (C) 2026 The Quorsel authors\n");

  zero_area.kernel_base = KERNEL_ADDRESS;
  if (payload_read_header() == HeaderVerdict::invalid) {
    console_printf("Incorrect LZMA stream properties!\n");
    boot_halt();
  }

  console_printf("Decompressing kernel... ");
  if (kernel_decode() == DecodeResult::data_error) {
    console_printf("failed, ");
    console_printf("data error!\n");
    boot_halt();
  }
  console_printf("done!\n");

  const uint32_t entry = zero_area.kernel_base;
  kernel_cache_sync(entry, zero_area.kernel_bytes);
  console_printf("Starting kernel at %08x...\n\n", entry);
  return entry;
}
