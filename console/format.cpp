#include <stdarg.h>
#include <stdint.h>

#include "console/console.h"
#include "console/number.h"
#include "console/uart.h"

namespace {

// The limit on a field, and on a run of plain text.
constexpr int max_length = 256;

// What stands between a '%' and its conversion character.
struct Modifiers {
  bool left_adjust;
  char pad;
  int width;
};

void emit(const char* text, int length) { console_emit(nullptr, text, length); }

void stop_if_too_long(int length) {
  if (length > max_length) {
    constexpr const char* message = "fatal error in lp_Print!";
    emit(message, __builtin_strlen(message));
    for (;;) {
      asm volatile("");  // The optimiser may remove a loop that does nothing.
    }
  }
}

// The number of bytes before the first `stop`, or before the end of the text.
int length_until(const char* text, char stop) {
  int length = 0;
  while (text[length] != stop && text[length] != '\0') {
    ++length;
  }
  return length;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool skip(const char*& format, char c) {
  if (*format != c) {
    return false;
  }
  ++format;
  return true;
}

// Leaves `format` at the conversion character.
Modifiers parse_modifiers(const char*& format) {
  skip(format, 'l');
  const bool left_adjust = skip(format, '-');
  const char pad = skip(format, '0') ? '0' : ' ';
  int width = 0;
  for (; is_digit(*format); ++format) {
    if (width <= max_length) {  // Too wide stays too wide: more digits could wrap round.
      width = width * 10 + (*format - '0');
    }
  }
  if (skip(format, '.')) {
    while (is_digit(*format)) {
      ++format;
    }
  }
  return {left_adjust, pad, width};
}

// 0 if the conversion is not that of a number.
uint32_t base_of(char conversion) {
  switch (conversion) {
    case 'b':
      return 2;
    case 'o':
    case 'O':
      return 8;
    case 'd':
    case 'D':
    case 'u':
    case 'U':
      return 10;
    case 'x':
    case 'X':
      return 16;
    default:
      return 0;
  }
}

int number_field(char* field, uint32_t word, char conversion, Modifiers modifiers) {
  stop_if_too_long(modifiers.width);  // The digits alone always fit.
  const bool negative = (conversion == 'd' || conversion == 'D') && static_cast<int32_t>(word) < 0;
  // Negated as an unsigned word, where 0x80000000 is its own magnitude.
  return format_number(field, negative ? -word : word, base_of(conversion), negative,
                       modifiers.width, modifiers.left_adjust, modifiers.pad, conversion == 'X');
}

int text_field(char* field, const char* text, int length, Modifiers modifiers) {
  const int field_length = length > modifiers.width ? length : modifiers.width;
  stop_if_too_long(field_length);
  const int start = modifiers.left_adjust ? 0 : field_length - length;
  for (int i = 0; i < field_length; ++i) {
    field[i] = i >= start && i < start + length ? text[i - start] : ' ';
  }
  return field_length;
}

// Under the o32 convention a va_list is the address of the first of the argument words.
void lp_Print(const char* format, va_list arguments) {
  char field[max_length];
  for (;;) {
    const int run = length_until(format, '%');
    stop_if_too_long(run);
    emit(format, run);
    format += run;
    if (!skip(format, '%')) {
      break;
    }

    const Modifiers modifiers = parse_modifiers(format);
    const char conversion = *format;
    if (conversion == '\0') {
      continue;
    }
    if (base_of(conversion) != 0) {
      emit(field, number_field(field, va_arg(arguments, uint32_t), conversion, modifiers));
    } else if (conversion == 'c') {
      const char c = va_arg(arguments, int);
      emit(field, text_field(field, &c, 1, modifiers));
    } else if (conversion == 's') {
      const char* string = va_arg(arguments, const char*);
      emit(field, text_field(field, string, length_until(string, '\0'), modifiers));
    } else {
      emit(format, 1);
    }
    ++format;
  }
  emit("", 1);  // The end call.
}

}  // namespace

// Stays a whole function under its own name, whatever the link-time optimiser sees of its callers.
[[gnu::used, gnu::externally_visible]] void console_printf(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  lp_Print(format, arguments);
  va_end(arguments);
}
