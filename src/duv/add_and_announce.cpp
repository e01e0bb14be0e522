// SPDX-License-Identifier: MIT
// The add-and-announce routine and its two data items.
#include "duv/duv.h"

#include "boam/boam.h"
#include "platform/platform.h"

namespace duv {

std::int16_t sum_cell = 0;

// Byte for byte, so that no terminating zero is added: "     B\x99\x8EM DUV!\n\r$".
const char slogan_line[17] = {' ', ' ', ' ', ' ', ' ', 'B',  '\x99', '\x8E', 'M',
                              ' ', 'D', 'U', 'V', '!', '\n', '\r',   '$'};

std::int16_t add_and_announce(std::int16_t number, std::int16_t count) {
    sum_cell = static_cast<std::int16_t>(number + 2);

    platform::write_character('\x07');
    for (auto lines = static_cast<std::uint16_t>(count); lines != 0; --lines) {
        platform::write_dollar_text(slogan_line);
    }

    return boam::show_result(sum_cell);
}

} // namespace duv
