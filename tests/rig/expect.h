// Expectations that several test files share.

#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"

constexpr uint32_t THR = 0xb8020000;
constexpr uint32_t LSR = 0xb8020014;

inline const std::string banner =
    "\n\r\n\rQuorsel kernel loader for AR7XXX/AR9XXX\n\rCopyright (C) 2026 The Quorsel authors\n\r";
inline const std::string decoded_message = "Decompressing kernel... done!\n\r";
inline const std::string starting_message = "Starting kernel at 80060000...\n\r\n\r";

// What it takes to put these bytes on the line of a UART that is always ready.
inline void add_sending(Record& record, const std::string& bytes) {
  // The char is signed so that the expected store value is the sign-extended byte: 0x80 is
  // recorded as 0xffffff80, while 'a' stays 0x61.
  for (signed char c : bytes) {
    record.push_back({Event::uart_load, LSR});
    record.push_back({Event::uart_store, THR, static_cast<uint32_t>(c)});
    record.push_back({Event::uart_load, LSR});
  }
}

inline void add_cache_sync(Record& record, uint32_t start, uint32_t end) {
  // Both operations on one line come before the next line's. An end inside a line still includes
  // that line: 0 to 33 gives two lines and four events.
  for (uint32_t line = start; line < end; line += 32) {
    record.push_back({Event::cache, line, 0x15});
    record.push_back({Event::cache, line, 0x10});
  }
}

// Equality of long vectors, which reports just the first difference.
template <class T>
testing::AssertionResult same(const std::vector<T>& actual, const std::vector<T>& expected) {
  // mismatch stops at the end of the shorter vector, so a difference in length is reported too:
  // {1, 2} against {1, 2, 3} gives "item 2 is missing, expected 3".
  const auto [got, wanted] = std::ranges::mismatch(actual, expected);
  if (got == actual.end() && wanted == expected.end()) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure()
         << "item " << got - actual.begin() << " is "
         << (got == actual.end() ? "missing" : testing::PrintToString(*got)) << ", expected "
         << (wanted == expected.end() ? "the end" : testing::PrintToString(*wanted));
}

inline testing::AssertionResult contains(const std::string& text, const std::string& piece) {
  return testing::AssertionResult(text.find(piece) != std::string::npos)
         << "looking for \"" << piece << "\" in:\n"
         << text;
}
