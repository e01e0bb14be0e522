// SPDX-License-Identifier: MIT
#include "output.h"

// Gathers characters in one static buffer and passes it to cputest_write when it is full or
// flush() is called, so a run must end with flush() to keep its tail.
extern "C" int cputest_write(const char* bytes, unsigned size);

namespace cputest::output {
namespace {

constexpr unsigned chunk = 4096;
char buffer[chunk];
unsigned used = 0;
bool failed = false;

} // namespace

bool flush() {
    if (used != 0 && cputest_write(buffer, used) != static_cast<int>(used)) {
        failed = true;
    }
    // Emptied even after a failed write, so character() has room again.
    used = 0;
    return !failed;
}

void character(char c) {
    if (used == chunk) {
        flush();
    }
    buffer[used++] = c;
}

void text(const char* s) {
    while (*s != '\0') {
        character(*s++);
    }
}

void hex(std::uint32_t value, int digits) {
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        character("0123456789ABCDEF"[(value >> shift) & 15]);
    }
}

} // namespace cputest::output
