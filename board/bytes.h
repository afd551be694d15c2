/*
 * Builds and takes apart byte vectors, with numbers in big-endian order both ways. get_number and
 * slice throw std::out_of_range past the end, so a truncated file ends in an exception.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// The board is big endian.
inline uint32_t get_number(const Bytes& bytes, size_t offset, size_t width = 4) {
  uint32_t number = 0;
  for (size_t i = 0; i < width; ++i) {
    number = number << 8 | bytes.at(offset + i);
  }
  return number;
}

inline void put_number(Bytes& bytes, uint32_t number, size_t width = 4) {
  while (width-- > 0) {
    // The conversion to a byte keeps the low eight bits: 0xb1 at width 4 becomes 00 00 00 b1.
    bytes.push_back(number >> (8 * width));
  }
}

// With its closing NUL.
inline void put_string(Bytes& bytes, const std::string& text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

inline Bytes slice(const Bytes& bytes, size_t offset, size_t count) {
  // The offset is tested first, or the subtraction could wrap.
  if (offset > bytes.size() || count > bytes.size() - offset) {
    throw std::out_of_range("slice past the end of the bytes");
  }
  return {bytes.begin() + offset, bytes.begin() + offset + count};
}

// Arbitrary bytes, but the same ones for the same seed.
inline Bytes junk(size_t count, uint64_t seed) {
  Bytes bytes(count);
  for (uint8_t& byte : bytes) {
    seed = seed * 6364136223846793005 + 1442695040888963407;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    byte = seed >> 56;
  }
  return bytes;
}

inline Bytes read_file(const std::filesystem::path& path) {
  Bytes bytes(std::filesystem::file_size(path));
  std::ifstream file(path, std::ios::binary);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), bytes.size())) {
    throw std::runtime_error("cannot read " + path.string());
  }
  return bytes;
}
