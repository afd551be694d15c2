// Whole boots: the header, the decoding, the messages and the hand-off.

#include <set>

#include "tests/rig/expect.h"
#include "tests/rig/make.h"
#include "tests/rig/stream.h"

namespace {

enum class Ending { started, bad_properties, data_error };

struct Setting {
  Core core = Core::mips_24kc;
  // The address that the raw image is written to and entered at; startup has to cope with places
  // other than the link address.
  uint32_t place = kernel_address;
  uint32_t ram_mib = 32;
};

// One boot, stopped at boot_main so that a test can change the board before the rest.
class Boot {
 public:
  // Runs startup as far as boot_main, then works out from the stream's own header what the rest of
  // the boot should do. The limits on loads and stores are set only now, so they do not apply to
  // startup's own copying.
  explicit Boot(const Image& image, Setting setting = {})
      : image(image), board(setting.core, setting.ram_mib) {
    board.write(setting.place, image.raw);
    const Goal goal = {.address = image.symbol("boot_main")};
    EXPECT_EQ(board.run(setting.place, goal).outcome, Outcome::arrived);

    Bytes header = image.stream();
    // A stream cut inside its header is filled up with zeros here, so that the fields below can
    // still be read.
    header.resize(header_bytes);
    // The byte is lc + 9 * (lp + 5 * pb). For example 0x6d, which is 109, gives lc 1, lp 2 and pb
    // 2.
    properties = {header[0] % 9u, header[0] / 9u % 5, header[0] / 45u};
    // The size is little-endian and follows the properties byte and the four bytes of dictionary
    // size. Its upper four bytes are left out, as a good stream may have them set.
    kernel_bytes = header[5] | header[6] << 8 | header[7] << 16 | header[8] << 24;

    // Not the gap, nor the 16 bytes above sp, nor the loaded copy; and no store into the image.
    const Range stack = {image.initial_sp() - max_stack_bytes, image.initial_sp()};
    board.map.stores = {stack, {image.zero_area(), image.zero_area() + 32}};
    // Only a header that passes both checks opens the kernel's and the table's memory. After a
    // refused header, a store there shows up as an event that expected_record does not have.
    if (properties.pb < 5 && kernel_bytes <= max_kernel_bytes) {
      board.map.stores.push_back({kernel_address, kernel_address + kernel_bytes});
      board.map.stores.push_back({image.table(), image.table() + table_bytes()});
    }
    board.map.loads = board.map.stores;
    board.map.loads.push_back({link_address, image.end()});
  }

  // Goes on from boot_main to the kernel's first instruction. The instruction limit ends a boot
  // that hangs, and finish() then fails because the outcome is not halted.
  Run run() {
    return board.run(image.symbol("boot_main"),
                     {.address = kernel_address, .max_instructions = 1'000'000'000});
  }

  // Runs to the end, and checks all that goes with whichever ending it is.
  Ending finish() {
    // Taken at boot_main, these are the values that the kernel must find again at the hand-off.
    const Registers before = board.registers();
    const Run done = run();
    // A boot that did not arrive is named by its header alone, so a crash or a hang also gets one
    // of the two error names. The check for Outcome::halted below tells them apart.
    const Ending ending = done.outcome == Outcome::arrived ? Ending::started
                          : properties.pb >= 5             ? Ending::bad_properties
                                                           : Ending::data_error;
    EXPECT_TRUE(same(done.record, expected_record(ending))) << done.console;
    EXPECT_TRUE(same(board.read(image.zero_area(), 32), expected_zero_area(ending)));
    if (ending == Ending::started) {
      // The jump to the kernel goes through t9, so that register holds the entry address and not
      // its earlier value.
      EXPECT_EQ(board.get(t9), kernel_address);
      for (Register name :
           {a0, a1, a2, a3, s0, s1, s2, s3, s4, s5, s6, s7, k0, k1, gp, sp, fp, ra}) {
        EXPECT_EQ(board.get(name), before[name]) << "register " << name;
      }
    } else {
      EXPECT_EQ(done.outcome, Outcome::halted);
    }
    return ending;
  }

  void expect_kernel(const Bytes& kernel) {
    // The assertion leaves this function at once, so memory is not compared after a boot that
    // failed.
    ASSERT_EQ(finish(), Ending::started);
    EXPECT_TRUE(same(board.read(kernel_address, kernel_bytes), kernel));
  }

  // One 4-byte cell for each probability: 1846 fixed ones and 768 for each literal context. With
  // 0x6d, lc + lp is 3, which gives 1846 + 6144 = 7990 cells or 31,960 bytes.
  uint32_t table_bytes() const { return 4 * (1846 + (768 << (properties.lc + properties.lp))); }

  const Image image;
  Board board;

 private:
  // Lists the events in the order they must happen. The caches are synced after the last byte is
  // decoded and before the starting message, so a sync that is missing, early or too wide fails
  // the comparison.
  Record expected_record(Ending ending) const {
    const std::string halted = "\n\rSystem halted!\n\r";
    Record record;
    add_sending(record, banner);
    switch (ending) {
      case Ending::started:
        add_sending(record, decoded_message);
        add_cache_sync(record, kernel_address, kernel_address + kernel_bytes);
        add_sending(record, starting_message);
        break;
      case Ending::bad_properties:
        add_sending(record, "Incorrect LZMA stream properties!\n\r" + halted);
        break;
      case Ending::data_error:
        add_sending(record, "Decompressing kernel... failed, data error!\n\r" + halted);
        break;
    }
    return record;
  }

  // The eight words of loader state as they stand when the boot ends: input left, input position,
  // the three properties, the table, the kernel's size and its address.
  Bytes expected_zero_area(Ending ending) const {
    // In a stream shorter than its header the position stops at the end of the image, which leaves
    // 0 bytes of input.
    const uint32_t cursor =
        std::min<uint32_t>(image.symbol("payload_start") + header_bytes, image.end());
    Bytes words;
    put_number(words, image.end() - cursor);
    put_number(words, cursor);
    for (uint32_t word : {properties.lc, properties.lp, properties.pb, image.table()}) {
      // Refused properties are not stored, nor is the table's address, so these four words keep
      // the zeros from startup. The size and the address after them are expected in every ending.
      put_number(words, ending == Ending::bad_properties ? 0 : word);
    }
    put_number(words, kernel_bytes);
    put_number(words, kernel_address);
    return words;
  }

  Properties properties;
  uint32_t kernel_bytes;
};

Bytes operator+(Bytes first, const Bytes& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

Bytes changed(Bytes bytes, size_t offset, uint8_t value) {
  bytes.at(offset) = value;
  return bytes;
}

// Equal arguments must give equal streams, since callers build one for its bytes and another for
// its output.
Stream literals(size_t count, Properties properties = {}) {
  return Stream(properties).literals(junk(count, 4));
}

// Uses each kind of symbol, 344 bytes of output in all. After the matches at 5, 30 and 200 the
// last distances are 200, 30, 5 and the initial 1. So repeat(2, 4) copies from 5 back and moves
// that to the front, repeat(0, 9) uses 5 again, and repeat(3, 2) reaches the 1. The length 273 is
// the longest that LZMA can code.
Stream every_symbol(Properties properties = {}) {
  return literals(12, properties)
      .match(5, 20)
      .literals({1, 2})
      .match(30, 273)
      .short_repeat()
      .match(200, 12)
      .literals({3})
      .repeat(2, 4)
      .repeat(0, 9)
      .repeat(3, 2)
      .literals(junk(8, 5));
}

// What an encoder finds both literals and matches in.
Bytes made_up_kernel(size_t bytes) {
  Bytes kernel = junk(bytes, 6);
  for (size_t i = 0; i < bytes; ++i) {
    // The first 48 bytes of each 64 keep two bits, so only four values occur and matches are
    // plentiful; the other 16 stay as they are.
    kernel[i] &= i % 64 < 48 ? 0x03 : 0xff;
  }
  return kernel;
}

TEST(Boot, StartsAPackedKernelThatOverwritesTheLoadedCopy) {
  const Bytes kernel = made_up_kernel(0x18385);  // Size bytes with their top bits set.
  const Image image = pack(kernel);
  // Were the image not the smaller one, the kernel would not cover the whole loaded copy at
  // kernel_address.
  ASSERT_LT(image.raw.size(), kernel.size());
  // The places are the kernel's own address, the link address, where the image already lies right,
  // and the zero area. Adding 0x20000000 turns that kseg0 address into its uncached kseg1 alias,
  // and startup must have copied the image before it clears the area.
  for (Setting setting : {Setting{Core::mips_4kc}, Setting{Core::mips_24kc, link_address},
                          Setting{Core::mips_74kf, image.zero_area() + 0x20000000}}) {
    SCOPED_TRACE(static_cast<int>(setting.core));
    Boot(image, setting).expect_kernel(kernel);
  }
}

TEST(Boot, TheLargestKernelLeavesTheLoaderIntact) {
  Bytes kernel(max_kernel_bytes, 0xa5);
  // A last byte unlike the others shows that decoding went to the very end.
  kernel.back() = 0x5a;
  Boot boot(pack(kernel));
  boot.expect_kernel(kernel);
  EXPECT_TRUE(same(boot.board.read(link_address, boot.image.raw.size()), boot.image.raw));
}

TEST(Boot, CacheSyncCoversEveryLineOfTheKernelAndNoOther) {
  // With the 24Kc's lines of 32 bytes, these sizes take none, one, one and two lines.
  for (size_t bytes : {0, 1, 32, 33}) {
    SCOPED_TRACE(bytes);
    Boot(link(literals(bytes).bytes())).expect_kernel(literals(bytes).output());
  }
}

TEST(Header, ValidProperties) {
  for (Properties properties :
       {Properties{0, 0, 0}, {8, 0, 0}, {0, 1, 0}, {8, 4, 0}, {0, 0, 1}, {3, 0, 2}, {8, 4, 4}}) {
    SCOPED_TRACE(int{properties.byte()});
    const Stream stream = every_symbol(properties);
    // With lc 8 and lp 4 the table has 1846 + (768 << 12) cells, about 12.6 MB, hence a board with
    // more memory than the usual 32 MiB.
    Boot(link(stream.bytes()), {.ram_mib = 64}).expect_kernel(stream.output());
  }
}

TEST(Header, InvalidProperties) {
  // The highest valid byte is 8 + 9 * 4 + 45 * 4 = 224, so 225 is the first that gives pb 5. The
  // stream of 0xff has a size over the limit as well, so the properties have to be judged before
  // the size.
  for (const Bytes& stream : {changed(every_symbol().bytes(), 0, 225), Bytes(100, 0xff)}) {
    EXPECT_EQ(Boot(link(stream)).finish(), Ending::bad_properties);
  }
}

TEST(Decoding, GoodStreams) {
  const Stream plain = every_symbol();
  const size_t size = plain.output().size();
  const Stream far_match = literals(5000).match(5000, 10);
  // The output is 500 bytes, of which the last 100 are the match; a size of 450 therefore ends
  // halfway through it.
  const Stream reach_back = literals(400).match(400, 100);
  // The short repeat uses the first distance. Each repeat(3, 2) then brings the fourth one to the
  // front, so three in a row use up the other three initial distances.
  const Stream first_repeats = literals(1).short_repeat().repeat(3, 2).repeat(3, 2).repeat(3, 2);
  // A size given to bytes() goes into the header in place of the true one, so plain.bytes(size -
  // 5) must stop at 339 of its 344 bytes.
  const struct {
    const char* name;
    Bytes stream;
    Bytes kernel;
  } cases[] = {
      // clang-format off
      {"good: marker after the last byte", every_symbol().end_marker().bytes(), plain.output()},
      {"good: junk after the last byte", plain.bytes() + junk(40, 7), plain.output()},
      {"good: bad match behind", every_symbol().match(9999, 2).bytes(size), plain.output()},
      {"good: size below the data", plain.bytes(size - 5), slice(plain.output(), 0, size - 5)},
      {"good: size cuts a match", reach_back.bytes(450), slice(reach_back.output(), 0, 450)},
      {"good: size 0, any five bytes", stream_header(0x6d, 0) + Bytes(5, 0xff), {}},
      {"good: high size word set", plain.bytes(size + (1ull << 32)), plain.output()},
      {"good: first data byte not 0", changed(plain.bytes(), header_bytes, 0xff), plain.output()},
      {"good: dictionary size 0", far_match.bytes({}, 0), far_match.output()},
      {"good: match from the first byte", reach_back.bytes(), reach_back.output()},
      {"good: all four distances begin as 1", first_repeats.bytes(), first_repeats.output()},
      // clang-format on
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Boot(link(c.stream)).expect_kernel(c.kernel);
  }
}

TEST(Decoding, BadStreams) {
  const Bytes padding(30, 0);  // So that the cause is not the end of the input.
  // The limit on the size also catches an unknown size, whose lower word is 0xffffffff. Of the
  // markers, the one after 99 literals comes where the header still promises a hundredth byte.
  const std::pair<const char*, Bytes> cases[] = {
      {"bad: match from before the first byte", literals(400).match(401, 2).bytes() + padding},
      {"bad: match first", Stream().match(1, 2).bytes() + padding},
      {"bad: repeat first", Stream().repeat(0, 2).bytes() + padding},
      {"bad: short repeat first", Stream().short_repeat().bytes() + padding},
      {"bad: marker first", Stream().end_marker().bytes(100)},
      {"bad: marker one byte early", literals(99).end_marker().bytes(100)},
      {"bad: marker early, more behind it", literals(9).end_marker().bytes(10) + padding},
      {"bad: size 0, four bytes", stream_header(0x6d, 0) + Bytes(4, 0)},
      {"bad: size over the limit", every_symbol().bytes(max_kernel_bytes + 1)},
      {"bad: size unknown", every_symbol().end_marker().bytes(UINT64_MAX)},
      {"bad: flash erased behind the header", stream_header(0x6d, 5000) + Bytes(5000, 0xff)},
  };
  for (const auto& [name, stream] : cases) {
    EXPECT_EQ(Boot(link(stream)).finish(), Ending::data_error) << name;
  }
}

TEST(Decoding, AStreamCutAnywhereIsADataError) {
  const Bytes stream = every_symbol().bytes();
  // Cuts inside the header count too: whatever size is then read, the five bytes that start the
  // range decoder are missing.
  for (size_t length = 0; length < stream.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_EQ(Boot(link(slice(stream, 0, length))).finish(), Ending::data_error);
  }
}

TEST(Decoding, NeedsOneByteMoreOnlyIfTheRangeEndsLow) {
  for (bool ends_low : {false, true}) {
    SCOPED_TRACE(ends_low);
    Stream stream = literals(30);
    // Adds one literal at a time until the range ends as wanted. The seed is the output's size, so
    // it differs in each round.
    while (stream.ends_on_refill() != ends_low) {
      stream.literals(junk(1, stream.output().size()));
    }
    Bytes bytes = stream.bytes();
    Boot(link(bytes)).expect_kernel(stream.output());
    // In both cases the last byte is needed: with it the kernel starts, without it the same stream
    // is a data error.
    bytes.pop_back();
    EXPECT_EQ(Boot(link(bytes)).finish(), Ending::data_error);
  }
}

TEST(Decoding, FillsTheWholeTableEvenWithNothingToDecode) {
  Boot boot(link(stream_header(0x6d, 100)));
  // With the table taken out of the permitted stores, each store into it becomes an event that can
  // be compared.
  std::erase_if(boot.board.map.stores, [&](Range r) { return r.start == boot.image.table(); });

  Record stores = boot.run().record;

  std::erase_if(stores, [](Event event) { return event.kind != Event::store; });
  Record expected;
  // 7990 is the cell count for 0x6d, and 1024 is an even chance on LZMA's scale of 2048. The order
  // counts as well: one store for each cell, upwards.
  for (uint32_t cell = 0; cell < 7990; ++cell) {
    expected.push_back({Event::store, boot.image.table() + 4 * cell, 1024});
  }
  EXPECT_TRUE(same(stores, expected));
}

TEST(Decoding, AnyFlippedBitEndsInOneOfTheThreeEndings) {
  const Image image = pack(made_up_kernel(400));
  std::set<Ending> seen;
  // The stream begins right behind the loader's own bytes, so flips from here on leave the code
  // alone.
  const size_t start = image.own_bytes();
  // Every bit of the header, then a sample of the data's.
  for (size_t bit = 0; start + bit / 8 < image.raw.size(); bit += bit < 8 * header_bytes ? 1 : 11) {
    SCOPED_TRACE(bit);
    Image damaged = image;
    damaged.raw[start + bit / 8] ^= 1 << bit % 8;
    // finish() checks the record, the state and the limits on memory for each damaged image,
    // whichever ending it reaches.
    seen.insert(Boot(damaged).finish());
  }
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
