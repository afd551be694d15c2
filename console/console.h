#pragma once

// Writes formatted text to the serial port and returns when the UART has taken all of it.
// Every argument is one 32-bit word. A conversion is written, in this order and no other,
//
//   % [l] [-] [0] [width] [.precision] character
//
//   b     binary            d D   signed decimal      c   the word's low byte
//   o O   octal             u U   unsigned decimal    s   the string that the word points to
//   x X   hexadecimal, in small or capital letters
//
// Any other character stands for itself. '-' adjusts left, '0' pads a right-adjusted number with
// zeros, and 'l' and the precision change nothing.
//
// A field or a run of plain text of more than 256 bytes stops the machine for good.
extern "C" void console_printf(const char* format, ...);
