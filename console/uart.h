#pragma once

// Sends `length` bytes; every LF goes out as LF CR, in that order. A text of one NUL is the
// formatter's way to say that a message is over, and is not sent.
void console_emit(void* context, const char* text, int length);
