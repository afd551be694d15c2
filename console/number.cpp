#include "console/number.h"

namespace {

void reverse(char* first, char* last) {
  for (; first < last; ++first, --last) {
    const char kept = *first;
    *first = *last;
    *last = kept;
  }
}

}  // namespace

// Division yields the lowest digit first, so the field is written backwards and then turned round.
int format_number(char* buffer, uint32_t value, uint32_t base, bool negative, int width,
                  bool left_adjust, char pad, bool upper_case) {
  const char ten = upper_case ? 'A' : 'a';
  int length = 0;
  do {
    const uint32_t digit = value % base;
    buffer[length++] = digit < 10 ? '0' + digit : ten + (digit - 10);
    value /= base;
  } while (value != 0);

  if (left_adjust) {
    pad = ' ';
  }
  if (negative) {
    // Zeros belong between the sign and the digits.
    while (pad == '0' && length + 1 < width) {
      buffer[length++] = '0';
    }
    buffer[length++] = '-';
  }

  const int number_length = length;
  while (length < width) {
    buffer[length++] = pad;
  }
  reverse(buffer, buffer + (left_adjust ? number_length : length) - 1);
  return length;
}
