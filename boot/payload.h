#pragma once

enum class HeaderVerdict { valid, invalid };

// Reads the 13-byte header of the LZMA-alone stream. Leaves kernel_bytes set and payload_cursor and
// payload_left on the data; lc, lp and pb are set only if the properties byte is valid.
HeaderVerdict payload_read_header();
