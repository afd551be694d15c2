// The system-on-chip's 16550, polled. Baud rate and line format are the boot firmware's.

#include "console/uart.h"

#include <stdint.h>

namespace {

constexpr uintptr_t uart_base = 0xb8020000;  // In kseg1, so no access is cached.

enum class Register { THR = 0, LSR = 5 };

constexpr uint32_t LSR_THRE = 1 << 5;

// Each 8-bit register is the low byte of a word, and is only ever accessed as that word.
volatile uint32_t& uart(Register number) {
  return reinterpret_cast<volatile uint32_t*>(uart_base)[static_cast<int>(number)];
}

void wait_until_ready() {
  while ((uart(Register::LSR) & LSR_THRE) == 0) {
  }
}

void uart_put_char(signed char c) {
  wait_until_ready();
  uart(Register::THR) = c;
  wait_until_ready();
}

}  // namespace

void console_emit(void* /*context*/, const char* text, int length) {
  if (length == 1 && text[0] == '\0') {
    return;
  }
  for (int i = 0; i < length; ++i) {
    uart_put_char(text[i]);
    if (text[i] == '\n') {
      uart_put_char('\r');
    }
  }
}
