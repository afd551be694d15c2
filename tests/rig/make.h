// Images, made as a user makes them. Test programs are started from the project's root.

#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

#include "board/board.h"

// Stated here a second time, so that a slip in the loader's own constants shows.
constexpr uint32_t kernel_address = 0x80060000;
constexpr uint32_t link_address = 0x81800000;
constexpr uint32_t max_kernel_bytes = 24'772'608;
constexpr uint32_t max_stack_bytes = 464;

// The build folder's place for intermediate files.
std::filesystem::path obj_folder();

// An empty folder within it.
std::filesystem::path scratch_folder(const std::string& name);

void write_file(const std::filesystem::path& path, const Bytes& bytes);

// A path as one word of the shell.
std::string shell_word(const std::filesystem::path& path);

struct Made {
  bool ok;
  std::string output;  // Standard output and standard error.
};

// A make that runs beside the test. The shell reads `prefix` before the word make.
class RunningMake {
 public:
  explicit RunningMake(const std::string& arguments, const std::string& prefix = "");

  // Waits for this text in the output. False if make ends without it.
  bool says(const std::string& text);
  Made finish();

 private:
  bool read_more();

  FILE* pipe_;
  std::string output_;
};

Made make(const std::string& arguments);

struct Image {
  explicit Image(const std::filesystem::path& folder);

  uint32_t symbol(const std::string& name) const;
  uint32_t own_bytes() const { return symbol("payload_start") - link_address; }
  Bytes stream() const { return slice(raw, own_bytes(), raw.size() - own_bytes()); }

  // The memory behind the image, worked out from its size alone.
  uint32_t end() const { return link_address + raw.size(); }
  uint32_t zero_area() const { return (end() + 31) / 32 * 32; }
  uint32_t table() const { return zero_area() + 32 + 8192; }
  uint32_t initial_sp() const { return table() - 16; }

  Bytes raw;
  Bytes wrapper;
  Bytes debug;

  bool operator==(const Image&) const = default;
};

// `make KERNEL=` and `make link STREAM=`. They throw if the build fails.
Image pack(const Bytes& kernel);
Image link(const Bytes& stream);
