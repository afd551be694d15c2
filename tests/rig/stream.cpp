/*
 * Encodes LZMA symbols as the caller dictates them, without searching for matches. Each symbol
 * method turns its choice into bits, which put_bit and put_even_bit pass to the range coder in
 * narrow. It also keeps the output, state and latest distances as a decoder would, since these
 * select the probabilities of later bits. A symbol's bits therefore have to be written before this
 * history is updated.
 */
#include "tests/rig/stream.h"

#include <algorithm>
#include <bit>

Bytes stream_header(uint8_t properties, uint64_t size, uint32_t dictionary) {
  Bytes header;  // Little endian, so written backwards and turned round.
  put_number(header, size >> 32);
  put_number(header, size);
  put_number(header, dictionary);
  header.push_back(properties);
  std::ranges::reverse(header);
  return header;
}

Bytes Stream::bytes(std::optional<uint64_t> size, uint32_t dictionary) const {
  Bytes stream = stream_header(properties_.byte(), size.value_or(output_.size()), dictionary);
  stream.insert(stream.end(), low_.begin(), low_.end());
  return stream;
}

Stream& Stream::literals(const Bytes& bytes) {
  const uint32_t lc = properties_.lc;
  for (uint8_t byte : bytes) {
    put_bit({is_match, state_, position_state()}, 0);
    // The position's low lp bits stand above the previous byte's top lc bits. With lc 1 and lp 2,
    // position 5 after the byte 0x80 gives 1 << 1 | 1, which is 3.
    const uint32_t context =
        output_.size() % (1 << properties_.lp) << lc | byte_back(1) >> (8 - lc);
    // After a copy, the byte that would have come next is a context too, for as long as it agrees.
    const uint8_t guess = byte_back(distances_[0]);
    bool agrees = !after_literal();
    for (uint32_t mask = 0x80, node = 1; mask != 0; mask >>= 1) {
      const bool bit = byte & mask;
      const bool guessed = guess & mask;
      // Plain nodes lie below 0x100. While the guess agrees, a guessed 0 adds 0x100 and a guessed
      // 1 adds 0x200, so the three sets never share a probability.
      put_bit({literal, context, node + (agrees ? 0x100 << guessed : 0)}, bit);
      agrees &= bit == guessed;
      node = 2 * node + bit;
    }
    output_.push_back(byte);
    state_ = state_ < 4 ? 0 : state_ < 10 ? state_ - 3 : state_ - 6;
  }
  return *this;
}

Stream& Stream::match(uint32_t distance, uint32_t length) {
  begin_copy(false);
  put_length(match_length, length);
  // Distance 0 wraps to a field of all ones, the end marker, for which end_copy below adds no
  // bytes.
  put_distance(distance - 1, length);
  std::shift_right(distances_, distances_ + 4, 1);
  distances_[0] = distance;
  end_copy(distance == 0 ? 0 : length, 7, 10);
  return *this;
}

Stream& Stream::repeat(int nth, uint32_t length) {
  begin_copy(true);
  // The choice is written as 0, 10, 110 or 111 for nth 0 to 3; the last needs no closing zero.
  for (int choice = 0; choice <= std::min(nth, 2); ++choice) {
    put_bit({repeat_choice, state_, choice}, choice < nth);
  }
  if (nth == 0) {
    put_bit({is_long_repeat, state_, position_state()}, 1);
  }
  put_length(repeat_length, length);
  std::rotate(distances_, distances_ + nth, distances_ + nth + 1);
  end_copy(length, 8, 11);
  return *this;
}

Stream& Stream::short_repeat() {
  begin_copy(true);
  put_bit({repeat_choice, state_, 0}, 0);
  put_bit({is_long_repeat, state_, position_state()}, 0);
  end_copy(1, 9, 11);
  return *this;
}

void Stream::begin_copy(bool repeated) {
  put_bit({is_match, state_, position_state()}, 1);
  put_bit({is_repeat, state_, 0}, repeated);
}

void Stream::end_copy(uint32_t length, uint32_t state_after_literal, uint32_t state_after_copy) {
  // Goes byte by byte because a copy may overlap itself: distance 1 and length 5 repeat the last
  // byte five times.
  while (length-- > 0) {
    output_.push_back(byte_back(distances_[0]));
  }
  state_ = after_literal() ? state_after_literal : state_after_copy;
}

uint8_t Stream::byte_back(uint32_t distance) const {
  return distance - 1 < output_.size() ? output_[output_.size() - distance] : 0;
}

// Three tiers: 2 to 9, 10 to 17, 18 to 273. The first two have a tree for each position state.
void Stream::put_length(Model model, uint32_t length) {
  const uint32_t tier = std::min((length - 2) / 8, 2u);
  put_bit({model, 0, 0}, tier > 0);
  if (tier > 0) {
    put_bit({model, 1, 0}, tier > 1);
  }
  if (tier < 2) {
    put_tree(model, 16 * tier + position_state(), (length - 2) % 8, 3);
  } else {
    put_tree(model, 16 * tier, length - 18, 8);
  }
}

// A slot gives the field's width and its top two bits; the other bits follow.
void Stream::put_distance(uint32_t field, uint32_t length) {
  // Field 100 is 1100100 in binary: 5 other bits below the top two, 11, so the slot is 2 * 5 + 3 =
  // 13. Fields 0 to 3 are their own slots and have no other bits.
  const int other_bits = std::max<int>(std::bit_width(field), 2) - 2;
  const uint32_t slot_number = 2 * other_bits + (field >> other_bits);
  put_tree(slot, std::min(length - 2, 3u), slot_number, 6);
  if (slot_number < 14) {
    put_reversed_tree(near_distance, slot_number, field, other_bits);
    return;
  }
  for (int bit = other_bits - 1; bit >= 4; --bit) {
    put_even_bit(field >> bit & 1);
  }
  put_reversed_tree(distance_alignment, 0, field, 4);
}

void Stream::put_tree(Model model, uint32_t context, uint32_t value, int bits) {
  for (uint32_t node = 1; bits-- > 0; node = 2 * node + (value >> bits & 1)) {
    put_bit({model, context, node}, value >> bits & 1);
  }
}

void Stream::put_reversed_tree(Model model, uint32_t context, uint32_t value, int bits) {
  uint32_t reversed = 0;
  for (int bit = 0; bit < bits; ++bit) {
    reversed = 2 * reversed + (value >> bit & 1);
  }
  put_tree(model, context, reversed, bits);
}

void Stream::put_bit(Cell cell, bool bit) {
  uint32_t& probability = probabilities_.try_emplace(cell, 1024).first->second;
  // Probabilities are those of a zero, out of 2048, and start at one half. A first 0 raises 1024
  // to 1056, a first 1 lowers it to 992.
  const uint32_t bound = (range_ >> 11) * probability;
  if (bit) {
    narrow(bound, range_ - bound);
    probability -= probability >> 5;
  } else {
    narrow(0, bound);
    probability += (2048 - probability) >> 5;
  }
}

void Stream::put_even_bit(bool bit) { narrow(bit ? range_ / 2 : 0, range_ / 2); }

void Stream::narrow(uint32_t skipped, uint32_t kept) {
  uint64_t carry = skipped;
  // Adds to the end of the long number and lets the carry ripple forward. It cannot run past the
  // front, since lower end plus range never grows beyond the initial interval, scaled by the bytes
  // appended.
  for (auto byte = low_.rbegin(); carry != 0; ++byte, carry >>= 8) {
    carry += *byte;
    *byte = carry;
  }
  range_ = kept;
  // One byte is enough: probabilities stay between 31 and 2017, so a range of at least 2^24 never
  // shrinks below 2^16 in one step.
  refilled_ = range_ < 1 << 24;
  if (refilled_) {
    range_ <<= 8;
    low_.push_back(0);
  }
}
