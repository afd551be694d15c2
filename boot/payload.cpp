#include "boot/payload.h"

#include <stdint.h>

#include "boot/zero_area.h"

// From image/loader.ld.
extern "C" const uint8_t payload_start[], payload_end[];

namespace {

// The properties byte is (pb * lp_values + lp) * lc_values + lc.
constexpr uint32_t lc_values = 9;
constexpr uint32_t lp_values = 5;
constexpr uint32_t pb_values = 5;

// A stream cut inside its header reads on as zeros, and then fails for want of data. Unguarded,
// the count would wrap round and give the decoder all of memory as its input.
uint32_t payload_next_byte() {
  if (zero_area.payload_left == 0) {
    return 0;
  }
  --zero_area.payload_left;
  return *zero_area.payload_cursor++;
}

// The header's words are little endian, and not aligned.
uint32_t payload_next_word() {
  uint32_t word = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    word |= payload_next_byte() << shift;
  }
  return word;
}

}  // namespace

HeaderVerdict payload_read_header() {
  zero_area.payload_cursor = payload_start;
  zero_area.payload_left =
      reinterpret_cast<uintptr_t>(payload_end) - reinterpret_cast<uintptr_t>(payload_start);

  const uint32_t properties = payload_next_byte();
  payload_next_word();  // The dictionary size: our dictionary is the kernel area itself.
  zero_area.kernel_bytes = payload_next_word();
  payload_next_word();  // The high half of the decoded size.

  if (properties >= pb_values * lp_values * lc_values) {
    return HeaderVerdict::invalid;
  }
  zero_area.decoder_state.pb = properties / (lp_values * lc_values);
  const uint32_t rest = properties % (lp_values * lc_values);
  zero_area.decoder_state.lp = rest / lc_values;
  zero_area.decoder_state.lc = rest % lc_values;
  return HeaderVerdict::valid;
}
