#pragma once

enum class DecodeResult { success, data_error };

// Decodes the data behind a valid header into the kernel area. Success means that all of
// kernel_bytes are there, not that they are right: the format has no checksum.
DecodeResult kernel_decode();
