// Writes an LZMA stream symbol by symbol, with symbols that no real encoder would choose.

#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <tuple>

#include "board/bytes.h"

constexpr size_t header_bytes = 13;

struct Properties {
  uint32_t lc = 1;
  uint32_t lp = 2;
  uint32_t pb = 2;

  uint8_t byte() const { return (pb * 5 + lp) * 9 + lc; }
};

Bytes stream_header(uint8_t properties, uint64_t size, uint32_t dictionary = 1 << 23);

class Stream {
 public:
  explicit Stream(Properties properties = {}) : properties_(properties) {}

  Stream& literals(const Bytes& bytes);
  Stream& match(uint32_t distance, uint32_t length);
  Stream& repeat(int nth_latest_distance, uint32_t length);
  Stream& short_repeat();
  Stream& end_marker() { return match(0, 2); }  // A distance field of all ones.

  // The header and not one byte more than a decoder needs. The size defaults to the true one.
  Bytes bytes(std::optional<uint64_t> size = {}, uint32_t dictionary = 1 << 23) const;

  // What the symbols decode to. A copy from before the start adds zeros.
  const Bytes& output() const { return output_; }

  // Whether the stream's last byte serves only to top up the range after the last symbol.
  bool ends_on_refill() const { return refilled_; }

 private:
  enum Model {
    is_match,
    is_repeat,
    repeat_choice,
    is_long_repeat,
    literal,
    match_length,
    repeat_length,
    slot,
    near_distance,
    distance_alignment,
  };
  using Cell = std::tuple<Model, uint32_t, uint32_t>;  // The model, a context, a node of its tree.

  void put_bit(Cell cell, bool bit);
  void put_even_bit(bool bit);
  void put_tree(Model model, uint32_t context, uint32_t value, int bits);
  void put_reversed_tree(Model model, uint32_t context, uint32_t value, int bits);
  void put_length(Model model, uint32_t length);
  void put_distance(uint32_t field, uint32_t length);
  void begin_copy(bool repeated);
  void end_copy(uint32_t length, uint32_t state_after_literal, uint32_t state_after_copy);
  void narrow(uint32_t skipped, uint32_t kept);
  uint8_t byte_back(uint32_t distance) const;
  uint32_t position_state() const { return output_.size() % (1 << properties_.pb); }
  bool after_literal() const { return state_ < 7; }

  Properties properties_;
  std::map<Cell, uint32_t> probabilities_;
  Bytes output_;
  uint32_t state_ = 0;
  uint32_t distances_[4] = {1, 1, 1, 1};

  // The range coder. The data is the interval's lower end, as one long big-endian number.
  Bytes low_ = Bytes(5);
  uint32_t range_ = UINT32_MAX;
  bool refilled_ = false;
};
