// SPDX-License-Identifier: MIT
#include "platform/posix/console.h"

#include "platform/platform.h"

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

namespace platform::console {
namespace {

iconv_t to_terminal{};

// Room for the longest spelling of one character in any character set, and
// for the sequence that returns a stateful one to its initial shift state.
constexpr std::size_t one_character = 16;

} // namespace

bool converting = false;

void open() {
    if (::isatty(standard_output) == 0) {
        return;
    }
    (void)std::setlocale(LC_CTYPE, "");
    // Where the converter cannot be had, the terminal gets the raw bytes.
    to_terminal = ::iconv_open(::nl_langinfo(CODESET), "CP437");
    converting = reinterpret_cast<std::intptr_t>(to_terminal) != -1;
}

int show(const unsigned char*& bytes, int& size, unsigned char* shown, int room) {
    char* out = reinterpret_cast<char*>(shown);
    std::size_t out_left = static_cast<std::size_t>(room) - one_character;
    while (size > 0 && out_left >= one_character) {
        // Below 0x80 code page 437 is ASCII, which every terminal shows as is.
        if (*bytes >= 0x80) {
            char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
            std::size_t in_left = 1;
            char* const spelt = out;
            const std::size_t room_left = out_left;
            // Only an exact spelling counts. Some converters refuse a character
            // the set lacks, others put a stand-in such as '*' in its place and
            // count the conversion as not reversible.
            if (::iconv(to_terminal, &in, &in_left, &out, &out_left) == 0) {
                ++bytes;
                --size;
                continue;
            }
            // The terminal's set has no such character: it gets the byte itself.
            out = spelt;
            out_left = room_left;
        }
        *out++ = static_cast<char>(*bytes++);
        --out_left;
        --size;
    }
    out_left += one_character;
    (void)::iconv(to_terminal, nullptr, nullptr, &out, &out_left);
    return static_cast<int>(out - reinterpret_cast<char*>(shown));
}

} // namespace platform::console
