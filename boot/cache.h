#pragma once

#include <stdint.h>

// Makes code that was stored through kseg0 visible to instruction fetch.
void kernel_cache_sync(uint32_t base, uint32_t bytes);
