// SPDX-License-Identifier: MIT
// Reading one "%d" conversion into a 16-bit target.
#include "runtime/runtime.h"

namespace runtime {
namespace {

bool is_space(int c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}
bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

void store_low_half(std::int16_t& target, std::uint32_t value) {
    target = static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFU));
}

} // namespace

int scan_decimal(stream& in, std::int16_t& target) {
    int c = get_byte(in);
    while (is_space(c)) {
        c = get_byte(in);
    }
    if (c == end_of_input) {
        return end_of_input;
    }
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        c = get_byte(in);
    }
    if (!is_digit(c)) {
        put_back(in, c);
        return 0;
    }

    std::uint32_t value = 0;
    while (is_digit(c)) {
        const auto digit = static_cast<std::uint32_t>(c - '0');
        if (value > 429496729U || (value == 429496729U && digit > 5)) {
            // Past 32 bits: that digit is consumed, the rest stay unread, and
            // the value saturates at the signed 32-bit limit.
            store_low_half(target, negative ? 0x80000000U : 0x7FFFFFFFU);
            return 1;
        }
        value = value * 10 + digit;
        c = get_byte(in);
    }
    put_back(in, c);
    store_low_half(target, negative ? 0U - value : value);
    return 1;
}

} // namespace runtime
