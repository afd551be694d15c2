/*
 * Builds loader images by running the project's own make through a shell. pack and link hand their
 * input to build, which writes it to a scratch folder, runs make to its end and reads the results
 * into an Image. RunningMake holds the pipe to the running command and collects its output, for
 * callers that want to react before make ends.
 */
#include "tests/rig/make.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

Image build(const std::string& goal_and_setting, const Bytes& input) {
  // Emptied just once per process, at the first build; later builds overwrite the input in the
  // same folder. Earlier Images stay valid because they hold the files' contents, not their paths.
  static const fs::path folder = scratch_folder("image");
  write_file(folder / "input", input);
  const Made made =
      make(goal_and_setting + shell_word(folder / "input") + " O=" + shell_word(folder));
  if (!made.ok) {
    throw std::runtime_error(made.output);
  }
  return Image(folder);
}

}  // namespace

fs::path obj_folder() {
  const char* build_folder = std::getenv("O");
  return fs::absolute(build_folder ? build_folder : "build") / "obj";
}

fs::path scratch_folder(const std::string& name) {
  const fs::path folder = obj_folder() / "scratch" / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary);
  // The flush brings a late write error to light here; the stream's destructor would swallow it.
  if (!file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size()).flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

std::string shell_word(const fs::path& path) {
  std::string word = "'";
  for (char c : path.string()) {
    // A quote cannot be escaped inside single quotes, so the word is closed, an escaped quote
    // added and the word reopened: a'b becomes 'a'\''b'.
    word += c == '\'' ? "'\\''" : std::string(1, c);
  }
  return word + "'";
}

RunningMake::RunningMake(const std::string& arguments, const std::string& prefix) {
  // Of the settings of the make that started us, only the tools are passed on.
  const std::string command = "unset MAKEFLAGS MAKELEVEL O V KERNEL STREAM RAM_MIB; " + prefix +
                              " make -j4 " + arguments + " 2>&1";
  pipe_ = popen(command.c_str(), "r");
  if (!pipe_) {
    throw std::runtime_error("cannot run " + command);
  }
}

bool RunningMake::read_more() {
  const int c = std::fgetc(pipe_);
  if (c != EOF) {
    output_ += c;
  }
  return c != EOF;
}

bool RunningMake::says(const std::string& text) {
  // Reads byte by byte, to stop right after the text and leave the rest in the pipe. Only the end
  // of the output is compared, so a text that has already been followed by more output is not
  // found.
  while (!output_.ends_with(text) && read_more()) {
  }
  return output_.ends_with(text);
}

Made RunningMake::finish() {
  // Draining the pipe first lets make write all it has to say and end by itself. pclose then waits
  // for it and closes the pipe, so this is the last call on the object.
  while (read_more()) {
  }
  return {pclose(pipe_) == 0, output_};
}

Made make(const std::string& arguments) { return RunningMake(arguments).finish(); }

Image::Image(const fs::path& folder)
    : raw(read_file(folder / "loader")),
      wrapper(read_file(folder / "loader.elf")),
      debug(read_file(folder / "loader.debug")) {}

uint32_t Image::symbol(const std::string& name) const {
  constexpr size_t e_shoff = 32, e_shnum = 48;
  constexpr size_t sh_type = 4, sh_offset = 16, sh_size = 20, sh_link = 24, section_bytes = 40;
  constexpr size_t st_name = 0, st_value = 4, symbol_bytes = 16;
  constexpr uint32_t sht_symtab = 2;
  const auto field = [&](size_t section, size_t offset) {
    return get_number(debug, get_number(debug, e_shoff) + section * section_bytes + offset);
  };

  for (size_t section = 0; section < get_number(debug, e_shnum, 2); ++section) {
    if (field(section, sh_type) != sht_symtab) {
      continue;
    }
    const uint32_t names = field(field(section, sh_link), sh_offset);
    const Bytes symbols = slice(debug, field(section, sh_offset), field(section, sh_size));
    for (size_t entry = 0; entry < symbols.size(); entry += symbol_bytes) {
      // Names in an ELF string table end in a zero byte, so the pointer can be compared as a C
      // string, over the whole name.
      const uint8_t& first_letter = debug.at(names + get_number(symbols, entry + st_name));
      if (name == reinterpret_cast<const char*>(&first_letter)) {
        return get_number(symbols, entry + st_value);
      }
    }
  }
  throw std::runtime_error("loader.debug has no symbol " + name);
}

Image pack(const Bytes& kernel) { return build("KERNEL=", kernel); }

Image link(const Bytes& stream) { return build("link STREAM=", stream); }
