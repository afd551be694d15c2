#include "boot/mips.h"

// The frame: our callee's argument area, then a0 to a3 and ra, rounded up to 8 bytes.
#define SAVED(n) (ARGUMENT_AREA_BYTES + 4 * (n))
#define FRAME_BYTES SAVED(6)

	.set	noreorder

// boot_main: has the kernel loaded, and starts it.
//
// C++ cannot promise the kernel its registers: a function that never returns need not preserve
// any, and one that takes arguments may spill them above sp. So the work is done by an ordinary
// function that takes none and returns, and thereby gives back s0 to s7 and fp.
//
// Takes     a0 to a3 from the boot firmware; sp
// Gives     to the kernel: t9 = its entry; a0 to a3, s0 to s7, fp, gp, k0, k1, sp, ra as they came
// Clobbers  the rest
	.section .text.boot_main, "ax"
	.balign	4
	.globl	boot_main
	.ent	boot_main
boot_main:
	addiu	$sp, -FRAME_BYTES
	sw	$a0, SAVED(0)($sp)
	sw	$a1, SAVED(1)($sp)
	sw	$a2, SAVED(2)($sp)
	sw	$ra, SAVED(4)($sp)
	jal	boot_load_kernel
	 sw	$a3, SAVED(3)($sp)

	move	$t9, $v0
	lw	$a0, SAVED(0)($sp)
	lw	$a1, SAVED(1)($sp)
	lw	$a2, SAVED(2)($sp)
	lw	$a3, SAVED(3)($sp)
	lw	$ra, SAVED(4)($sp)
	jr	$t9
	 addiu	$sp, FRAME_BYTES
	.end	boot_main
