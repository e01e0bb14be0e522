// SPDX-License-Identifier: MIT
// The operating system's services, as the run-time and the program need them.
// One backend per system implements this header; nothing above this folder
// includes a system header.
#pragma once

namespace platform {

using handle = int;

inline constexpr handle standard_input = 0;
inline constexpr handle standard_output = 1;
inline constexpr handle standard_error = 2;

// Whether the handle is a character device (a console, the null device, a
// serial line). A handle that cannot be asked counts as a file.
bool is_character_device(handle h);

// One read of at most `size` bytes. Returns the bytes read; 0 at the end of
// the input, and also when the read failed.
int read(handle h, unsigned char* bytes, int size);

// Writes every byte or fails. A failed write to standard output is
// remembered for write_error_text().
bool write(handle h, const unsigned char* bytes, int size);

// The two direct console services: straight to the standard output handle,
// no buffer, no line-end translation.
void write_character(char c);
void write_dollar_text(const char* text);

// Null while every write to standard output succeeded; otherwise the text
// that completes the line "boam: write error on standard output", line end
// included, describing the first failure.
const char* write_error_text();

[[noreturn]] void exit_process(int status);

} // namespace platform
