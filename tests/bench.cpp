/*
 * Boots Linux once on the test rig and prints the sizes, the instruction count and the use of
 * stack beside their limits. A boot that does not reach the kernel gives its console text and exit
 * status 1, while a limit exceeded shows only in the figures.
 */
#include <cinttypes>
#include <cstdio>

#include "tests/rig/linux_boot.h"

int main() {
  const LinuxBoot boot({});
  if (boot.loader.outcome != Outcome::arrived) {
    std::fprintf(stderr, "%s\nThe kernel was not started.\n", boot.loader.console.c_str());
    return 1;
  }
  std::printf("Linux: %zu bytes, as a stream %zu; %" PRIu64 " instructions to the hand-off\n",
              boot.kernel.size(), boot.image.stream().size(), boot.loader.instructions);
  std::printf("  instructions per byte of stream  %6.1f  (at most %u)\n",
              boot.instructions_per_byte(), boot.max_instructions_per_byte);
  std::printf("  bytes of code and strings        %6u  (at most %u)\n", boot.image.own_bytes(),
              boot.max_own_bytes);
  std::printf("  bytes of boot stack              %6u  (at most %u)\n", boot.stack_bytes(),
              max_stack_bytes);
}
