/*
 * Checks one whole boot in two runs on the same board. The LinuxBoot constructor has already run
 * the loader, whose console, unpacked kernel and budgets are checked first; then the kernel itself
 * runs. The memory comparison has to come before that second run, since a running kernel changes
 * its own data.
 */
#include <iostream>

#include "tests/rig/expect.h"
#include "tests/rig/linux_boot.h"

namespace {

TEST(Linux, BootsWithTheFirmwaresCommandLineAndWithinTheBudgets) {
  LinuxBoot boot({"console=ttyS0,115200", "greeting=from-the-firmware"});

  ASSERT_EQ(boot.loader.outcome, Outcome::arrived) << boot.loader.console;
  EXPECT_EQ(boot.loader.console, banner + decoded_message + starting_message);
  EXPECT_TRUE(same(boot.board.read(kernel_address, boot.kernel.size()), boot.kernel));
  EXPECT_LE(boot.instructions_per_byte(), boot.max_instructions_per_byte);
  EXPECT_LE(boot.image.own_bytes(), boot.max_own_bytes);
  EXPECT_LE(boot.stack_bytes(), max_stack_bytes);

  // Soon after this line Linux waits for a timer, which the board lacks.
  const ::Run kernel = boot.board.run(kernel_address, {.console_line = "Memory: "});

  std::cout << boot.loader.console << kernel.console;
  EXPECT_EQ(kernel.outcome, Outcome::arrived);
  EXPECT_TRUE(kernel.console.starts_with("Linux version 6.1."));
  EXPECT_TRUE(contains(kernel.console,
                       "Kernel command line: console=ttyS0,115200 greeting=from-the-firmware"));
  // Only the total is compared, 32768K or 32 MiB; the free amount before the slash is left open.
  EXPECT_TRUE(contains(kernel.console, "K/32768K available"));
}

}  // namespace
