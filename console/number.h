#pragma once

#include <stdint.h>

// Writes `value` in `base` (2 or more) to `buffer`, padded to at least `width` bytes and without
// a terminator, and returns the length. The caller sees to it that there is room: the width, or 33
// bytes if that is more. `pad` is ignored when adjusting left: spaces follow.
int format_number(char* buffer, uint32_t value, uint32_t base, bool negative, int width,
                  bool left_adjust, char pad, bool upper_case);
