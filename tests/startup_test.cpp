// From the firmware's jump to boot_main's first instruction.

#include "board/firmware.h"
#include "tests/rig/expect.h"
#include "tests/rig/make.h"

namespace {

// Everything that the start-up does, in order, to memory and to CP0.
Record expected_record(const Image& image, const Board& board, uint32_t place, uint32_t old_status,
                       uint32_t old_config) {
  Record record = {
      {Event::cp0_write, 18, 0},
      {Event::cp0_write, 19, 0},
      {Event::cp0_write, 13, 0},
      {Event::cp0_read, 12, old_status},
      {Event::cp0_write, 12, (old_status & ~0x1f) | 0x10000000},
      {Event::ehb},
      {Event::cp0_read, 16, old_config},
      {Event::cp0_write, 16, (old_config & ~7) | 3},
      {Event::cp0_write, 9, 0},
      {Event::cp0_write, 11, 0},
      {Event::ehb},
  };
  if (place != link_address) {
    // The copy reads on past the image's end, into the gap.
    Bytes copy = image.raw;
    // Called after the run, this still gives what the copy loaded. For an image that ends at the
    // link address, these bytes are the start of the copy itself, already stored by the time the
    // loop reads them.
    const Bytes gap = board.read(place + image.raw.size(), image.zero_area() - image.end());
    copy.insert(copy.end(), gap.begin(), gap.end());
    for (uint32_t offset = 0; offset < copy.size(); offset += 4) {
      record.push_back({Event::load, place + offset});
      record.push_back({Event::store, link_address + offset, get_number(copy, offset)});
    }
    add_cache_sync(record, link_address, image.zero_area());
    record.push_back({Event::sync});
  }
  for (uint32_t offset = 0; offset < 32; offset += 4) {
    record.push_back({Event::store, image.zero_area() + offset, 0});
  }
  return record;
}

void check_start_up(const Image& image, Core core, uint32_t place, uint32_t status) {
  Board board(core);
  set_up_processor(board, status);
  board.write(place, image.raw);
  // With an empty map, the start-up's plain loads and stores appear in the record, where
  // expected_record lists them.
  board.map = {};
  Registers expected = board.registers();

  const Run run = board.run(place, {.address = image.symbol("boot_main")});

  ASSERT_EQ(run.outcome, Outcome::arrived);
  // Event 6 is the read of CP0 register 16. Its low bits have to start as 7, or the change to 3
  // would prove nothing.
  const uint32_t config = run.record.at(6).value;
  ASSERT_EQ(config & 7, 7u);
  EXPECT_TRUE(same(run.record, expected_record(image, board, place, status, config)));
  EXPECT_TRUE(same(board.read(link_address, image.raw.size()), image.raw));

  constexpr uint32_t bal_over_one = 0x04110001;
  // bal leaves its own address plus 8 in ra, so this finds the instruction's offset in the image.
  // Counting from place shows that it ran where the image was put, not in the copy.
  EXPECT_EQ(get_number(image.raw, board.get(ra) - place - 8), bal_over_one);
  expected[sp] = image.initial_sp();
  // These registers may end with any value, so the actual one is taken over; all others but sp
  // have to be as before the run. Only a start-up that copies may use the four extra ones.
  for (Register scratch :
       place == link_address ? std::vector{ra, t0, t1} : std::vector{ra, t0, t1, t2, t3, at}) {
    expected[scratch] = board.get(scratch);
  }
  EXPECT_EQ(board.registers(), expected);
}

Image image_with_gap(uint32_t gap) {
  static const uint32_t own_bytes = link({}).own_bytes();
  // Chooses a length that leaves the image's end gap bytes short of a multiple of 32. If own_bytes
  // is 20 modulo 32 and gap is 28, the stream gets 1008 bytes: 1028 is 4 modulo 32, and 28 are
  // missing. The check below also confirms that own_bytes does not depend on the stream.
  const Image image = link(junk(1024 - (own_bytes + gap) % 32, gap));
  EXPECT_EQ(image.zero_area() - image.end(), gap);
  return image;
}

constexpr uint32_t status_after_reset = 0x00400004;

TEST(StartUp, FromEveryPlacementOnEveryCore) {
  // A gap of 28 makes the image's size a multiple of 4, so that the placement ending at the link
  // address begins on a word boundary.
  const Image image = image_with_gap(28);
  const std::pair<const char*, uint32_t> placements[] = {
      {"in place", link_address},
      {"at the wrapper's address", kernel_address},
      {"in kseg1", 0xa0060000},
      {"on a mere word boundary", 0x80123454},
      {"ending at the link address", link_address - image.raw.size()},
      {"beginning at the zero area", image.zero_area()},
      {"above, in kseg1", 0xa1f00000},
  };
  for (Core core : {Core::mips_4kc, Core::mips_24kc, Core::mips_74kf}) {
    for (const auto& [name, place] : placements) {
      SCOPED_TRACE(testing::Message() << name << ", core " << static_cast<int>(core));
      check_start_up(image, core, place, status_after_reset);
    }
  }
}

TEST(StartUp, WithNoGapAndWithTheWidest) {
  // The two extremes: an image that ends right at the zero area, and one that ends a single byte
  // into a line.
  for (uint32_t gap : {0, 31}) {
    SCOPED_TRACE(gap);
    check_start_up(image_with_gap(gap), Core::mips_24kc, kernel_address, status_after_reset);
  }
}

TEST(StartUp, LeavesUserModeAndInterruptsButKeepsTheirMask) {
  // By expected_record's formula, 0x0000ff13 has to become 0x1000ff00: the low five bits are
  // cleared and the mask in 0xff00 stays.
  constexpr uint32_t masks_user_mode_exl_and_ie = 0x0000ff13;
  check_start_up(link({}), Core::mips_24kc, link_address, masks_user_mode_exl_and_ie);
}

}  // namespace
