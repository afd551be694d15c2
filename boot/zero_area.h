// The loader's only variables outside the stack. The linker script places them behind the image
// and startup clears them.

#pragma once

#include <stdint.h>

#include "boot/memory_map.h"

struct DecoderState {
  uint32_t lc;  // Literal context bits, 0 to 8.
  uint32_t lp;  // Literal position bits, 0 to 4.
  uint32_t pb;  // Position bits, 0 to 4.
  uint32_t* probabilities;
};

struct ZeroArea {
  uint32_t payload_left;
  const uint8_t* payload_cursor;
  DecoderState decoder_state;
  uint32_t kernel_bytes;
  uint32_t kernel_base;
};
static_assert(sizeof(ZeroArea) == ZERO_AREA_BYTES, "startup clears exactly this much");

extern "C" ZeroArea zero_area;
