// The road of a boot:
//
//   startup            sets up the processor and moves the image to its link address
//   boot_main          puts the boot firmware's registers aside              (hand_off.S)
//   boot_load_kernel   reads the header, decodes, makes the caches coherent  (driver.cpp)
//   boot_main          takes the registers back and jumps to the kernel

#include "boot/memory_map.h"
#include "boot/mips.h"

#define STATUS_MODE (STATUS_KSU | STATUS_ERL | STATUS_EXL | STATUS_IE)

	.set	noreorder
	.set	noat

// startup: the image's first byte. It runs wherever the firmware put it, so it only branches,
// and every `la` gives a link address.
//
// Takes     kernel mode, and a word-aligned place in kseg0 or kseg1 that is either the link
//           address or shares no memory with LINK_ADDRESS up to zero_area
// Gives     to boot_main: the image at its link address, a cleared zero area, a stack
// Clobbers  t0, t1, ra; also at, t2, t3 if the image has to move
	.section .startup, "ax"
	.balign	4
	.globl	startup
	.ent	startup
startup:
	mtc0	$zero, CP0_WATCHLO
	mtc0	$zero, CP0_WATCHHI
	mtc0	$zero, CP0_CAUSE

	// Kernel mode, interrupts off.
	mfc0	$t0, CP0_STATUS
	li	$t1, STATUS_CU0 | STATUS_MODE
	or	$t0, $t1
	xori	$t0, STATUS_MODE
	mtc0	$t0, CP0_STATUS
	ehb				// A no-op on release 1.

	mfc0	$t0, CP0_CONFIG
	li	$t1, ~CONFIG_K0
	and	$t0, $t1
	ori	$t0, CONFIG_K0_WRITE_BACK
	mtc0	$t0, CP0_CONFIG
	nop

	mtc0	$zero, CP0_COUNT
	mtc0	$zero, CP0_COMPARE	// This also drops a pending timer interrupt.
	ehb

	// t0 = where we run, less where we were linked.
	la	$t0, .Lhere
	bal	.Lhere
	 nop
.Lhere:
	subu	$t0, $ra, $t0
	beqz	$t0, .Lin_place
	 nop

	// The copy runs on to the zero area, which makes it a whole number of cache lines.
	li	$t1, LINK_ADDRESS
	la	$t2, zero_area
	addu	$t0, $t1
.Lcopy_word:
	lw	$t3, 0($t0)
	sw	$t3, 0($t1)
	addiu	$t1, 4
	slt	$at, $t1, $t2
	bnez	$at, .Lcopy_word
	 addiu	$t0, 4

	// Instruction fetch does not look into the data cache, where the copy still is.
	li	$t1, LINK_ADDRESS
.Lsync_line:
	cache	DCACHE_HIT_WRITEBACK_INVALIDATE, 0($t1)
	cache	ICACHE_HIT_INVALIDATE, 0($t1)
	addiu	$t1, CACHE_LINE_BYTES
	bne	$t1, $t2, .Lsync_line
	 nop
	sync

.Lin_place:
	la	$t0, zero_area
	addiu	$t1, $t0, ZERO_AREA_BYTES
.Lclear_word:
	addiu	$t0, 4
	bne	$t0, $t1, .Lclear_word
	 sw	$zero, -4($t0)

	la	$sp, boot_stack_top - ARGUMENT_AREA_BYTES
	la	$t0, boot_main
	jr	$t0
	 nop
	.end	startup

	// Padding, never executed.
	nop
	nop
