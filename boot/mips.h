// What the loader knows of the processor, for assembly, C++ and the linker script.

#pragma once

#define CP0_COUNT $9
#define CP0_COMPARE $11
#define CP0_STATUS $12
#define CP0_CAUSE $13
#define CP0_CONFIG $16
#define CP0_WATCHLO $18
#define CP0_WATCHHI $19

#define STATUS_IE 0x00000001
#define STATUS_EXL 0x00000002
#define STATUS_ERL 0x00000004
#define STATUS_KSU 0x00000018
#define STATUS_CU0 0x10000000

#define CONFIG_K0 0x7
#define CONFIG_K0_WRITE_BACK 0x3

#define CACHE_LINE_BYTES 32
#define ICACHE_HIT_INVALIDATE 0x10
#define DCACHE_HIT_WRITEBACK_INVALIDATE 0x15

// Under the o32 convention a caller leaves this much above sp, where the callee may put a0 to a3.
#define ARGUMENT_AREA_BYTES 16
