// SPDX-License-Identifier: MIT
// CPUTEST.COM's output: text gathered in a buffer and written to handle 1
// in chunks of 4 KB, for one DOS call a line would make the run slow.
#pragma once

#include <cstdint>

namespace cputest::output {

void text(const char* s);
void character(char c);
// `value` in `digits` upper-case hex digits, the lowest ones.
void hex(std::uint32_t value, int digits);
// The buffer to handle 1; false if DOS took less than all of it, ever.
bool flush();

} // namespace cputest::output
