// The Makefile's commands, and the files that they give.

#include <sys/stat.h>

#include <map>
#include <regex>

#include "tests/rig/expect.h"
#include "tests/rig/make.h"
#include "tests/rig/stream.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Older than what a test builds, so that a file given this time looks unchanged to a comparison of
// times alone.
const auto long_ago = fs::file_time_type::clock::now() - std::chrono::hours(1000);

Bytes bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

// Builds the whole big-endian ELF file independently of the linker: headers, the raw image at
// 0x1000, six symbols, two string tables and five section headers. The offsets 1, 9, 33 and 58
// used below point into symbol_names, and 1, 9, 17 and 27 into section_names, so a changed name
// moves the numbers behind it.
Bytes expected_wrapper(const Bytes& raw) {
  const std::string symbol_names =
      "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0"s;
  const std::string section_names = "\0.symtab\0.strtab\0.shstrtab\0.text\0"s;
  const uint32_t size = raw.size();
  // Rounded up to a word: 13 bytes of image end at 0x100d, and the symbols start at 0x1010.
  const uint32_t symbols = (0x1000 + size + 3) / 4 * 4;
  // The symbols take 96 bytes and the names 81 and 33, 210 in all; two more bring the section
  // headers back to a word boundary.
  const uint32_t sections = symbols + 96 + 81 + 33 + 2;

  Bytes file;
  const auto words = [&](std::initializer_list<uint32_t> list, size_t width = 4) {
    for (uint32_t word : list) {
      put_number(file, word, width);
    }
  };
  // The resize fills the gap with zeros, but it would cut the file if the offset lay behind its
  // end, so pieces must be placed in ascending order.
  const auto place = [&](size_t offset, const auto& bytes) {
    file.resize(offset);
    file.insert(file.end(), bytes.begin(), bytes.end());
  };

  // The ELF header and the program header.
  words({0x7f454c46, 0x01020100, 0, 0, 0x00020008, 1, kernel_address, 52, sections, 0});
  words({52, 32, 1, 40, 5, 4}, 2);
  // One segment to load, readable and executable, whose size in memory equals its size in the
  // file.
  words({1, 0x1000, kernel_address, kernel_address, size, size, 5, 0x1000});
  place(0x1000, raw);

  // Name, value, size; then binding and type, visibility and section in one word.
  place(symbols, Bytes(16));
  words({0, kernel_address, 0, 0x03000001});
  words({1, kernel_address, 0, 0x10000001});
  // Section 0xfff1 marks an absolute symbol: its value is the size itself and not an address.
  words({9, size, 0, 0x1000fff1});
  words({33, kernel_address, 0, 0x10000001});
  words({58, kernel_address + size, 0, 0x10000001});
  place(symbols + 96, symbol_names + section_names);

  place(sections, Bytes(40));
  words({27, 1, 6, kernel_address, 0x1000, size, 0, 0, 1, 0});
  // Link 3 names the section with the symbols' names, and 2 is the index of the first global
  // symbol, after the empty one and the section's.
  words({1, 2, 0, 0, symbols, 96, 3, 2, 4, 16});
  words({9, 3, 0, 0, symbols + 96, 81, 0, 0, 1, 0});
  words({17, 3, 0, 0, symbols + 96 + 81, 33, 0, 0, 1, 0});
  return file;
}

// Takes the sources from the current folder, so tests must run in the project's root. Whatever
// else the build comes to need at the top level has to be added to this list.
fs::path copy_of_project(const std::string& name) {
  const fs::path folder = scratch_folder(name);
  for (const char* entry : {"Makefile", "rules.mk", "packages.sh", "console", "boot", "image"}) {
    fs::copy(entry, folder / entry, fs::copy_options::recursive);
  }
  return folder;
}

// Maps each path below the folder to its time of change, so that comparing two listings shows
// files added, removed or rewritten.
std::map<fs::path, fs::file_time_type> listing(const fs::path& folder) {
  std::map<fs::path, fs::file_time_type> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    files[entry.path()] = entry.last_write_time();
  }
  return files;
}

// The whole output must match: any number of step lines, one sentence that ends in a full stop,
// and make's own line. A stray warning or a second message therefore fails the test, even if the
// reason is there.
void expect_refusal(const Made& result, const std::string& reason) {
  static const std::regex steps_then_one_sentence("(  [A-Z]+ .*\n)*[A-Z].*\\.\nmake: .*\n");
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(contains(result.output, reason));
  EXPECT_TRUE(std::regex_match(result.output, steps_then_one_sentence)) << result.output;
}

class Build : public testing::Test {
 protected:
  // The prefix comes before make on the command line and can set variables or wrap the command.
  RunningMake start_here(const std::string& arguments, const std::string& prefix = "") {
    return RunningMake("O=" + shell_word(folder) + " " + arguments, prefix);
  }

  Made make_here(const std::string& arguments) { return start_here(arguments).finish(); }

  Image made(const std::string& arguments) {
    const Made result = make_here(arguments);
    EXPECT_TRUE(result.ok) << result.output;
    return Image(folder);
  }

  // A setting that names a file of these bytes.
  std::string file_setting(const std::string& setting, const std::string& name,
                           const Bytes& bytes) {
    // The file is written when the setting is made, not when make runs. A table of cases thus has
    // all its files in place before the first build, and two settings with the same name would
    // share one file.
    write_file(folder / name, bytes);
    return setting + "=" + shell_word(folder / name);
  }

  // A shell script, to take a tool's place. Gives its path as a word of the shell.
  std::string stand_in(const std::string& name, const std::string& script) {
    write_file(folder / name, bytes_of("#!/bin/sh\n" + script));
    fs::permissions(folder / name, fs::perms::owner_all);
    return shell_word(folder / name);
  }

  // Some tests reach this folder from a neighbouring one as ../build, so the name matters.
  const fs::path folder = scratch_folder("build");
};

TEST_F(Build, ImageAndWrapperAreExactAtAnySize) {
  // 13 to 16 bytes leave every remainder by 4, which tries each amount of padding, and 70,001 no
  // longer fits in 16 bits.
  for (size_t size : {0, 13, 14, 15, 16, 70'001}) {
    SCOPED_TRACE(size);
    const Bytes stream = junk(size, 8);
    const Image image = link(stream);
    EXPECT_EQ(image.symbol("startup"), link_address);
    EXPECT_EQ(image.symbol("payload_start") % 4, 0u);
    EXPECT_EQ(image.symbol("payload_end"), image.end());
    EXPECT_TRUE(same(image.stream(), stream));
    EXPECT_TRUE(same(image.wrapper, expected_wrapper(image.raw)));
  }
}

TEST_F(Build, WritesTheTrueSizeAndSaysWhatItMade) {
  // The apostrophe and the spaces check the quoting of file names on the way through make and the
  // shell.
  const Made result = make_here(file_setting("KERNEL", "it's a kernel", junk(1234, 9)));
  ASSERT_TRUE(result.ok) << result.output;

  const Image image(folder);
  EXPECT_EQ(slice(image.stream(), 0, header_bytes), stream_header(0x6d, 1234));
  // The last figure is where the table ends in RAM: its 31,960 bytes are the 7990 cells for 0x6d,
  // and 0x80000000 is the start of kseg0.
  for (size_t figure : {image.raw.size(), image.wrapper.size(), size_t{image.own_bytes()},
                        size_t{image.table() + 31'960 - 0x80000000}}) {
    // The spaces on both sides keep a figure from being found inside a longer number.
    EXPECT_TRUE(contains(result.output, " " + std::to_string(figure) + " "));
  }
}

TEST_F(Build, GivesTheSameBytesInAnyFolderAndWritesNowhereElse) {
  const fs::path project = copy_of_project("another project");
  const fs::path elsewhere = scratch_folder("another build");
  const auto before = listing(project);

  // With -C the relative O counts from the project's folder, so the output lands beside the
  // project, in a folder that does not exist yet.
  const Made result = make("-C " + shell_word(project) + " O='../another build/new folder'");

  ASSERT_TRUE(result.ok) << result.output;
  EXPECT_TRUE(listing(project) == before);
  EXPECT_TRUE(Image(elsewhere / "new folder") == made(""));
}

TEST_F(Build, NeverShipsAStaleKernel) {
  // Each kernel has the same length and the same old time, so only the name or the contents can
  // tell make that it has changed.
  const auto pack_old_file = [&](const std::string& name, uint64_t seed) {
    const std::string setting = file_setting("KERNEL", name, junk(100, seed));
    fs::last_write_time(folder / name, long_ago);
    return made(setting).raw;
  };
  const Bytes first = pack_old_file("kernel", 1);
  EXPECT_NE(pack_old_file("kernel", 2), first);
  EXPECT_EQ(pack_old_file("other", 1), first);
  // A linked stream replaces the packed one, and the next line goes back to a kernel that has not
  // changed since; neither may keep the other's image.
  EXPECT_NE(made("link " + file_setting("STREAM", "stream", {})).raw, first);
  EXPECT_EQ(pack_old_file("other", 1), first);
}

TEST_F(Build, NeverShipsStaleCode) {
  const fs::path project = copy_of_project("edited project");
  const fs::path source = project / "boot/extra.cpp";
  // Rewrites one source and sets its time back, so that it looks older than its object. The first
  // text is empty and adds no code; the function in the second is marked as used, or it could be
  // dropped again.
  const auto build_old_source = [&](const std::string& text) {
    write_file(source, bytes_of(text));
    fs::last_write_time(source, long_ago);
    return made("-C " + shell_word(project)).raw;
  };
  const Bytes first = build_old_source("");
  EXPECT_NE(build_old_source("[[gnu::used]] void extra() {}"), first);
}

TEST_F(Build, AnOutputAsTheGoalIsBuilt) {
  const fs::path project = copy_of_project("goals");
  // Each goal spells its output in another way than O does: relative or absolute, with ./ in
  // front, with a slash after the folder, or in the project's root.
  const std::pair<fs::path, fs::path> folders_and_goals[] = {
      {"build", "build/loader"},
      {"build/", project / "build/loader.elf"},
      {"it's a: folder", "./it's a: folder/loader.debug"},
      {".", "loader"},
  };
  for (const auto& [o, goal] : folders_and_goals) {
    // The second seed finds the outputs already there, and the goal must still be rebuilt for the
    // new kernel.
    for (uint64_t seed : {1, 2}) {
      const Bytes kernel = junk(100, seed);
      const Made result = make("-C " + shell_word(project) + " O=" + shell_word(o) + " " +
                               shell_word(goal) + " " + file_setting("KERNEL", "kernel", kernel));
      ASSERT_TRUE(result.ok) << result.output;
      EXPECT_TRUE(Image(project / o) == pack(kernel)) << goal;
    }
  }
}

TEST_F(Build, TwoAtOnceTakeTurns) {
  const Bytes big = junk(5000, 1), small = junk(100, 2);
  const std::string big_setting = file_setting("KERNEL", "big", big);
  // Reading a named pipe waits until another process opens it for writing, which lets the test
  // hold the first build at a known step.
  ASSERT_EQ(mkfifo((folder / "gate").c_str(), 0600), 0);
  // The script says that it has been reached, waits at the gate, then takes its own folder off the
  // front of PATH and runs the real tool. Without that cut it would call itself for ever.
  stand_in("lzma_alone", "echo held; cat ../gate; PATH=${PATH#*:} exec lzma_alone \"$@\"");

  RunningMake first = start_here(big_setting, "PATH=" + shell_word(folder) + ":$PATH");
  // The second build may start only when the first is known to be at work, or either could go
  // first.
  ASSERT_TRUE(first.says("held\n")) << first.finish().output;
  RunningMake second = start_here(file_setting("KERNEL", "small", small));
  EXPECT_TRUE(second.says("Waiting for another build"));
  // Opening and closing the pipe gives the waiting cat its end of file, and the first build goes
  // on.
  write_file(folder / "gate", {});

  const Made first_result = first.finish();
  EXPECT_TRUE(first_result.ok);
  EXPECT_TRUE(contains(first_result.output, "The kernel is 5000 bytes."));
  EXPECT_TRUE(second.finish().ok);
  // The second build ran last, so its kernel is the one in the folder. Packing the big one again
  // shows that neither build left anything that misleads the next.
  EXPECT_TRUE(Image(folder) == pack(small));
  EXPECT_TRUE(made(big_setting) == pack(big));
}

TEST_F(Build, RecoversFromBeingKilledAndKeepsLinux) {
  const Image whole = made("");
  // This stands for a kernel that took long to build; recovery may throw away the other objects
  // but not this one.
  const fs::path linux_kernel = folder / "obj/linux/kernel.bin";
  fs::create_directory(linux_kernel.parent_path());
  write_file(linux_kernel, {});

  // The step that writes $VICTIM leaves it empty, and every process of the build is killed.
  const std::string shell = stand_in("shell", R"(
      case $2 in *" $VICTIM") /bin/sh "$@"; : >"$VICTIM"; kill -KILL 0 ;; esac
      exec /bin/sh "$@")");
  for (std::string victim : {"mips/image/wrapper.ld", "mips/loader.o", "sample_kernel.bin"}) {
    SCOPED_TRACE(victim);
    // setsid gives the build a process group of its own, without which the kill would take the
    // test along; -w waits for the build and passes on its status. -B makes every step run, the
    // victim's included.
    EXPECT_FALSE(start_here("-B SHELL=" + shell, "VICTIM=" + victim + " setsid -w").finish().ok);
    // Shows that the kill came at the intended step. The empty file is newer than its sources, so
    // the next build cannot go by its time.
    EXPECT_EQ(fs::file_size(folder / "obj" / victim), 0u);
    EXPECT_TRUE(made("") == whole);
  }
  EXPECT_TRUE(fs::exists(linux_kernel));
}

TEST_F(Build, RefusesInOneSentenceAndKeepsTheEarlierImage) {
  const Image earlier = made("");
  // The image and its stack still end within 25 MiB; only the table does not.
  const std::string table_too_high = file_setting("KERNEL", "large", junk(1'000'000, 10));
  const std::pair<std::string, const char*> cases[] = {
      {"KERNEL=no-such-file", "is missing"},
      {"KERNEL=boot", "is missing"},
      {"KERNEL=", "is missing"},
      {file_setting("KERNEL", "empty", {}), "is empty"},
      {file_setting("KERNEL", "vmlinux", earlier.debug), "is an ELF file"},
      {file_setting("KERNEL", "gzip", {0x1f, 0x8b, 0x08, 0x08}), "the uncompressed vmlinux.bin"},
      {file_setting("KERNEL", "xz", {0xfd, 0x37, 0x7a, 0x58, 0x5a}), "is compressed"},
      {file_setting("KERNEL", "lzma", stream_header(0x5d, 100)), "is compressed"},
      {file_setting("KERNEL", "uImage", {0x27, 0x05, 0x19, 0x56, 0}), "is a uImage"},
      {file_setting("KERNEL", "huge", Bytes(max_kernel_bytes + 1)), "is too large"},
      {table_too_high + " RAM_MIB=25", "needs 26 MiB"},
      {file_setting("KERNEL", "dense", junk(9'000'000, 11)), "the board has 32"},
      {file_setting("KERNEL", "denser", junk(24'600'000, 12)) + " RAM_MIB=64", "would overlap"},
      {"RAM_MIB=32M", "in whole MiB"},
      {"link STREAM=no-such-file", "is missing"},
      {"STREAM=Makefile", "use make link"},
      {"demo STREAM=Makefile", "use make link"},
      {"elsewhere/loader", "is not in the build folder"},
      {"CROSS_COMPILE=no-such-", "Missing: g++-mips-linux-gnu;"},
      {"LZMA_SDK=no-such-folder", "Missing: lzma-dev;"},
  };
  for (const auto& [arguments, reason] : cases) {
    SCOPED_TRACE(arguments);
    // A refusal must not leave something behind that lets the second attempt through.
    for (int attempt = 0; attempt < 2; ++attempt) {
      expect_refusal(make_here(arguments), reason);
      EXPECT_TRUE(Image(folder) == earlier);
    }
  }
  // With one MiB more the same kernel is accepted. Its table starts below 25 MiB, so the refusal
  // above was about the table's end.
  EXPECT_LT(made(table_too_high + " RAM_MIB=26").table(), 0x80000000 + (25 << 20));
}

TEST_F(Build, LeavesAloneWhatItDidNotMake) {
  // Fills ../build/obj, which two of the cases below copy from or link to.
  made("");
  const std::pair<const char*, const char*> cases[] = {
      {"mkdir obj && echo theirs >obj/input", "did not make"},
      {"mkdir obj && cp -rL ../build/obj/rules.mk ../build/obj/boot obj", "did not make"},
      {"ln -s ../build/obj obj", "did not make"},
      {"touch obj", "did not make"},
      {"mkdir obj loader", "is not a file"},
      {"mkdir obj && ln -s obj loader.debug", "is not a file"},
  };
  for (const auto& [obstacle, reason] : cases) {
    SCOPED_TRACE(obstacle);
    const fs::path taken = scratch_folder("taken");
    ASSERT_EQ(std::system(("cd " + shell_word(taken) + " && " + obstacle).c_str()), 0);
    const auto before = listing(taken);
    // clean has to refuse as well, since it would otherwise delete what is not the build's own.
    for (const char* goal : {"image", "clean"}) {
      expect_refusal(make(goal + " O="s + shell_word(taken)), reason);
      EXPECT_TRUE(listing(taken) == before);
    }
  }
}

TEST_F(Build, CleanRemovesJustWhatWasMade) {
  const std::string in_copy = "-C " + shell_word(copy_of_project("cleaned project"));
  // A name close to the outputs' names, which clean must not take for one of them.
  write_file(folder / "loader.txt", {});
  const auto before = listing(folder);
  const Image image = made(in_copy);

  // The second round cleans a folder where nothing is left to remove, and that must succeed too.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_TRUE(make_here(in_copy + " clean").ok);
    EXPECT_TRUE(listing(folder) == before);
  }
  // A dry run must not even create the object folder.
  EXPECT_TRUE(make_here(in_copy + " -n").ok);
  EXPECT_TRUE(listing(folder) == before);
  EXPECT_TRUE(made(in_copy) == image);
}

TEST_F(Build, TheLinkRefusesAllButCodeAndStrings) {
  const fs::path project = copy_of_project("spoilt project");
  // The attribute keeps definitions that nothing refers to, which could otherwise vanish before
  // the link has anything to refuse.
  const std::pair<const char*, const char*> cases[] = {
      {"[[gnu::used]] int counter = 1;", "writable data"},
      {"[[gnu::used]] int counter;", "writable data"},
      {"[[gnu::constructor]] void early() { asm volatile(\"nop\"); }", "a constructor"},
      {"[[gnu::used]] const int table[] = {1, 2, 3};", "a table or a stray section"},
      {"[[gnu::used, gnu::section(\".odd\")]] void odd() {}", "a table or a stray section"},
  };
  for (const auto& [source, reason] : cases) {
    write_file(project / "boot/extra.cpp", bytes_of(source));
    const Made result = make("-C " + shell_word(project));
    EXPECT_FALSE(result.ok) << source;
    EXPECT_TRUE(contains(result.output, "The image cannot hold "s + reason));
  }
}

TEST_F(Build, DemoBootsTheSampleKernel) {
  const Made result = make_here("demo");
  EXPECT_TRUE(result.ok);
  // a2 lies 8 bytes after a1, the room of two pointers, and a3 is 32 MiB in bytes.
  EXPECT_TRUE(contains(result.output,
                       banner + decoded_message + starting_message +
                           "Sample kernel: a0=00000002 a1=80002000 a2=80002008 a3=02000000\n\r"));
}

TEST_F(Build, DemoFailsIfTheKernelCrashes) {
  // A kernel that is still running when the demo stops counts as a success, since a real one does
  // not return. The loop goes back over a nop because a branch to itself is what the board reports
  // as halted.
  const std::tuple<Bytes, const char*, bool> cases[] = {
      {{0, 0, 0, 0x0d}, "the kernel crashed", false},                              // break
      {{0, 0, 0, 0, 0x10, 0, 0xff, 0xfe, 0, 0, 0, 0}, "was still running", true},  // nop; b .-4
  };
  for (const auto& [kernel, verdict, ok] : cases) {
    const Made result = make_here("demo " + file_setting("KERNEL", "kernel", kernel));
    EXPECT_TRUE(contains(result.output, verdict));
    EXPECT_EQ(result.ok, ok) << verdict;
  }
}

TEST_F(Build, AnotherHostCompilerRebuildsTheHostObjects) {
  // It writes empty files, so the build succeeds and the demo cannot be run.
  const std::string compiler = stand_in("c++", R"(
      while [ $# -gt 0 ]; do [ "$1" != -o ] || : >"$2"; shift; done)");
  EXPECT_TRUE(contains(make_here("demo CXX=" + compiler).output, "Made in"));
  // The empty objects are newer than their sources, so the usual compiler runs again only if the
  // build notices that the compiler has changed.
  EXPECT_TRUE(make_here("demo").ok);
}

}  // namespace
