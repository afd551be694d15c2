// console_printf, called in the shipped image.

#include <variant>

#include "tests/rig/expect.h"
#include "tests/rig/make.h"

namespace {

using namespace std::string_literals;
using Arguments = std::vector<std::variant<int64_t, std::string>>;

struct Case {
  std::string format;
  Arguments arguments;
  std::string sent;
};

// Calls console_printf directly, with no start-up before it: print lays out texts, stack and
// registers by hand, and check compares the outcome, the bytes and the UART accesses. The calls of
// one test share a board, so print writes all of these anew each time.
class Console : public testing::Test {
 protected:
  ::Run print(const std::string& format, const Arguments& arguments) {
    static const Image image = link({});
    constexpr uint32_t texts_address = 0x80100000;
    constexpr uint32_t return_address = 0x80200000;

    Bytes texts;
    Bytes words;
    const auto add_text = [&](const std::string& text) {
      put_number(words, texts_address + texts.size());
      put_string(texts, text);
    };
    add_text(format);
    for (const auto& argument : arguments) {
      if (const auto* text = std::get_if<std::string>(&argument)) {
        add_text(*text);
      } else {
        put_number(words, std::get<int64_t>(argument));
      }
    }

    // The first four words travel in registers; their places on the stack are left as junk.
    const uint32_t stack = image.initial_sp() - 256;
    // Pads to four words, so that a0 to a3 all get a value and the slice below cannot get a
    // negative length. With "%d" and one argument, 8 bytes become 16 and none go on the stack.
    words.resize(std::max<size_t>(words.size(), 16));
    for (int i = 0; i < 4; ++i) {
      board.set(Register(a0 + i), get_number(words, 4 * i));
    }
    board.write(stack, junk(16, 3));
    board.write(stack + 16, slice(words, 16, words.size() - 16));
    board.write(texts_address, texts);
    board.write(link_address, image.raw);
    board.set(sp, stack);
    board.set(ra, return_address);

    // check expects a record of UART events alone, so the function's other accesses have to fall
    // within these ranges. Stores reach up to stack + 16 because a callee may save a0 to a3 in the
    // four words reserved by its caller.
    board.map.stores = {{stack - max_stack_bytes, stack + 16}};
    board.map.loads = {{stack - max_stack_bytes, stack + uint32_t(words.size())},
                       {texts_address, texts_address + uint32_t(texts.size())},
                       {link_address, image.end()}};
    return board.run(image.symbol("console_printf"),
                     {.address = return_address, .max_instructions = 100'000});
  }

  void check(Outcome outcome, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.format);
      const ::Run run = print(c.format, c.arguments);
      Record expected;
      add_sending(expected, c.sent);
      EXPECT_EQ(run.outcome, outcome);
      EXPECT_EQ(run.console, c.sent);
      EXPECT_TRUE(same(run.record, expected));
    }
  }

  Board board{Core::mips_4kc};
};

std::string times(size_t count, char c) { return std::string(count, c); }

// clang-format off
TEST_F(Console, BytesOnTheLine) {
  // A newline gains a carriage return whichever way it comes in. A %c whose low byte is zero, as
  // in 0 and 0x100, sends nothing until a width pads it: %2c sends a space and the zero byte.
  check(Outcome::arrived, {
      {"", {}, ""},
      {"a\nb\r\n\n", {}, "a\n\rb\r\n\r\n\r"},
      {"\x7f\x80\x8a\xff", {}, "\x7f\x80\x8a\xff"},
      {"%s%c%\n", {"a\n", '\n'}, "a\n\r\n\r\n\r"},
      {"x%cy%1cz", {0, 0x100}, "xyz"},
      {"%2c|%-2c", {0, 0}, " \0|\0 "s},
  });
}

TEST_F(Console, Numbers) {
  // Zeros go between sign and digits and count towards the width: -42 under %05d is -0042. A minus
  // flag cancels them, and a width too small for the number cuts nothing off.
  check(Outcome::arrived, {
      {"%b %o %O %u %U %d %D", {5, 8, 9, 10, 11, -7, -8}, "101 10 11 10 11 -7 -8"},
      {"%x %X", {0x9abcdef0, 0x9abcdef0}, "9abcdef0 9ABCDEF0"},
      {"%b %o %d %x %5d", {0, 0, 0, 0, 0}, "0 0 0 0     0"},
      {"%u %U %x %o %d", {-1, -1, -1, -1, -1}, "4294967295 4294967295 ffffffff 37777777777 -1"},
      {"%b", {-1}, times(32, '1')},
      {"%d %012d %d", {0x80000000, 0x80000000, 0x7fffffff}, "-2147483648 -02147483648 2147483647"},
      {"[%5d] [%-5d] [%05d] [%-05d]", {42, 42, 42, 42}, "[   42] [42   ] [00042] [42   ]"},
      {"[%5d] [%-5d] [%05d] [%-05d]", {-42, -42, -42, -42}, "[  -42] [-42  ] [-0042] [-42  ]"},
      {"%2d %02d %03d %04d", {12345, -42, -42, -42}, "12345 -42 -42 -042"},
      {"%010b %08X %0005x", {5, 0xdead, 10}, "0000000101 0000DEAD 0000a"},
  });
}

TEST_F(Console, CharactersAndStrings) {
  check(Outcome::arrived, {
      {"[%c] [%3c] [%-3c] [%03c]", {0x141, 'B', 'C', 'D'}, "[A] [  B] [C  ] [  D]"},
      {"[%5s] [%-5s] [%05s]", {"abc", "abc", "abc"}, "[  abc] [abc  ] [  abc]"},
      {"[%s] [%3s] [%2s] [%s]", {"", "", "hello", "%d"}, "[] [   ] [hello] [%d]"},
  });
}

TEST_F(Console, ModifiersAndWhatIsNoConversion) {
  // A character that is no conversion is sent as itself, without its flags and width, and consumes
  // no argument: the minus ends "%0-5d" early, so the %d after it still gets the 5.
  check(Outcome::arrived, {
      {"[%ld] [%l05d] [%l-5x]", {7, 7, 255}, "[7] [00007] [ff   ]"},
      {"[%5.3d] [%.2s] [%.d] [%.999x]", {5, "hello", 6, 7}, "[    5] [hello] [6] [7]"},
      {"[%0-5d%d] [%-ld] [%lld] [%--d]", {5, 6}, "[-5d5] [ld] [ld] [-d]"},
      {"%% %5% %-05% %999% %999q%d", {7}, "% % % % q7"},
      {"%i%B%C%S%p%n% d%+d%\xe4", {}, "iBCSpn d+d\xe4"},
      {"abc%", {}, "abc"},
      {"abc%l", {}, "abc"},
      {"abc%-999", {}, "abc"},
      {"abc%05.", {}, "abc"},
  });
}

TEST_F(Console, SendsPiecesOf256Bytes) {
  check(Outcome::arrived, {
      {times(256, 'a') + "%%" + times(256, 'b'), {}, times(256, 'a') + "%" + times(256, 'b')},
      {"abc%256d", {1}, "abc" + times(255, ' ') + "1"},
      {"%0256d", {-1}, "-" + times(254, '0') + "1"},
      {"%-256c", {'c'}, "c" + times(255, ' ')},
      {"%256s", {"s"}, times(255, ' ') + "s"},
      {"%s", {times(256, 's')}, times(256, 's')},
  });
}

TEST_F(Console, StopsForGoodOnALongerPiece) {
  const std::string fatal = "fatal error in lp_Print!";
  // Pieces before the long one are already out; of the long one nothing is sent. The huge widths
  // would look small if they wrapped: 4294967301 is 5 modulo 2^32, and 18446744073709551617 is 1
  // modulo 2^64.
  check(Outcome::halted, {
      {times(257, 'a'), {}, fatal},
      {"%d" + times(257, 'a'), {5}, "5" + fatal},
      {"abc%257d", {1}, "abc" + fatal},
      {"%-257x", {1}, fatal},
      {"%0257b", {1}, fatal},
      {"%257c", {'c'}, fatal},
      {"%-257s", {"s"}, fatal},
      {"%s", {times(257, 's')}, fatal},
      {"%s", {times(2000, 's')}, fatal},
      {"%2560d", {1}, fatal},
      {"%2147483648d", {1}, fatal},
      {"%4294967301s", {"s"}, fatal},
      {"%18446744073709551617c", {'c'}, fatal},
  });
}
// clang-format on

TEST_F(Console, WaitsForASlowUartBeforeAndAfterTheStore) {
  // Only bit 0x20 counts as ready. The third answer allows the store, and the wait after it lasts
  // until 0x60. That makes seven loads with the store in fourth place, hence eight events and
  // index 3.
  const std::vector<uint32_t> answers = {0x00, 0xdf, 0x20, 0x40, 0x00, 0xdf, 0x60};
  size_t reads = 0;
  board.line_status = [&] { return answers[reads++ % answers.size()]; };

  const ::Run run = print("a", {});

  Record expected(8, {Event::uart_load, LSR});
  expected[3] = {Event::uart_store, THR, 'a'};
  EXPECT_EQ(run.outcome, Outcome::arrived);
  EXPECT_EQ(run.record, expected);
}

TEST_F(Console, NeverGivesUpOnADeadUart) {
  // Every bit but 0x20 is set, so the wait before the store lasts until the instruction limit ends
  // the run.
  board.line_status = [] { return 0xffffffdf; };
  const ::Run run = print("a", {});
  EXPECT_EQ(run.outcome, Outcome::runaway);
  EXPECT_EQ(run.console, "");
}

}  // namespace
