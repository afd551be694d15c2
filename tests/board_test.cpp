// What the other tests rely on and never show themselves.

#include "tests/rig/expect.h"

namespace {

constexpr uint32_t nop = 0;
// This is beq zero, zero with an offset of -1, a branch to itself, so a delay slot has to follow
// it.
constexpr uint32_t halt = 0x1000ffff;

Run run_program(std::initializer_list<uint32_t> words) {
  Bytes code;
  for (uint32_t word : words) {
    put_number(code, word);
  }
  Board board(Core::mips_4kc);
  board.write(0x80100000, code);
  return board.run(0x80100000, {.max_instructions = 100});
}

TEST(Board, RecordsADelaySlotOnlyIfItRuns) {
  constexpr uint32_t never_taken = 0x54000002;   // bnel zero, zero
  constexpr uint32_t always_taken = 0x50000002;  // beql zero, zero
  constexpr uint32_t sync = 0x0f, ehb = 0xc0;
  // A branch-likely that is not taken annuls its delay slot, so sync must leave no event. The
  // second branch is taken: ehb runs, and two words on from it lies halt.
  const ::Run run = run_program({never_taken, sync, always_taken, ehb, nop, halt, nop});
  EXPECT_EQ(run.outcome, Outcome::halted);
  EXPECT_EQ(run.record, Record{{Event::ehb}});
}

TEST(Board, ARelease2InstructionCrashesTheRelease1Core) {
  // seb came with Release 2, and run_program builds a 4Kc, a Release 1 core.
  constexpr uint32_t seb = 0x7c021420;
  EXPECT_EQ(run_program({seb, halt, nop}).outcome, Outcome::crashed);
}

}  // namespace
