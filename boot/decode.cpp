// The one file that knows the LZMA SDK.

#include "boot/decode.h"

#include <LzmaDec.h>
#include <stdint.h>

#include "boot/memory_map.h"
#include "boot/zero_area.h"

// From image/loader.ld.
extern "C" uint32_t probability_area[];

namespace {

constexpr uint32_t even_probability = 1024;  // Out of 2048.
constexpr uint32_t range_coder_start_bytes = 5;

void fill_table(const DecoderState& state) {
  const uint32_t cells = PROBABILITY_CELLS(state.lc, state.lp);
  for (uint32_t i = 0; i < cells; ++i) {
    state.probabilities[i] = even_probability;
  }
}

// Does the work of LzmaDec_Allocate, for there is no heap, and turns off the SDK's habits that we
// do not want.
void set_up(CLzmaDec& decoder, const DecoderState& state) {
  // With no dictionary size to speak of, a match can reach back to the kernel's first byte.
  decoder.prop = {.lc = state.lc, .lp = state.lp, .pb = state.pb, .dicSize = UINT32_MAX};
  decoder.probs = state.probabilities;
  decoder.dic = reinterpret_cast<Byte*>(KERNEL_ADDRESS);
  decoder.dicBufSize = zero_area.kernel_bytes;
  LzmaDec_Init(&decoder);

  // The table is filled already. This is the rest of what the SDK would do along with its own fill.
  decoder.needInitState = false;
  decoder.state = 0;
  for (UInt32& distance : decoder.reps) {
    distance = 1;
  }

  // The first byte of the data means nothing, yet the SDK insists on a 0. It is given one as if it
  // had read it, and the real one is skipped.
  decoder.tempBuf[0] = 0;
  decoder.tempBufSize = 1;
}

}  // namespace

// Not inlined, or the decoder's state would lie on the stack under every console message too.
[[gnu::noinline]] DecodeResult kernel_decode() {
  zero_area.decoder_state.probabilities = probability_area;
  if (zero_area.kernel_bytes > KERNEL_MAX_BYTES) {
    return DecodeResult::data_error;
  }
  fill_table(zero_area.decoder_state);
  if (zero_area.payload_left < range_coder_start_bytes) {
    return DecodeResult::data_error;
  }

  CLzmaDec decoder;
  set_up(decoder, zero_area.decoder_state);
  SizeT input_bytes = zero_area.payload_left - 1;
  ELzmaStatus status;
  const SRes result =
      LzmaDec_DecodeToDic(&decoder, zero_area.kernel_bytes, zero_area.payload_cursor + 1,
                          &input_bytes, LZMA_FINISH_ANY, &status);

  // The SDK also says OK when the input runs out or an end marker comes early. Either way the
  // kernel is short.
  const bool complete = result == SZ_OK && decoder.dicPos == zero_area.kernel_bytes;
  return complete ? DecodeResult::success : DecodeResult::data_error;
}
