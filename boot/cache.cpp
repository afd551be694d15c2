/*
 * Walks a range by cache lines, writing stored code back to memory before dropping stale
 * instructions.
 */
#include "boot/cache.h"

#include "boot/mips.h"

namespace {

template <int operation>
void cache(uint32_t address) {
  asm volatile("cache %0, 0(%1)" : : "i"(operation), "r"(address) : "memory");
}

}  // namespace

void kernel_cache_sync(uint32_t base, uint32_t bytes) {
  // The loop below would touch a line even for no bytes.
  if (bytes == 0) {
    return;
  }
  uint32_t line = base - base % CACHE_LINE_BYTES;
  do {
    cache<DCACHE_HIT_WRITEBACK_INVALIDATE>(line);
    cache<ICACHE_HIT_INVALIDATE>(line);
    line += CACHE_LINE_BYTES;
  } while (line < base + bytes);
}
