// SPDX-License-Identifier: MIT
// The report: the sum and the closing banner, in one formatted write.
#include "boam/boam.h"
#include "runtime/runtime.h"

namespace boam {

std::int16_t show_result(std::int16_t sum) {
    // The two letters of the slogan are code page 437 bytes, passed as the
    // signed character values they have there.
    constexpr signed char o_umlaut = -103; // 0x99
    constexpr signed char a_umlaut = -114; // 0x8E
    const int written =
        runtime::print(runtime::standard_out,
                       "\n\n     The sum of your number and 2 is %d!\n\n"
                       "     *********  The end of the boam and duv demonstration  *********\n\n"
                       "     This program is brought to you by  B%c%cM DUV!\n\n     ",
                       sum, o_umlaut, a_umlaut);
    return static_cast<std::int16_t>(written);
}

} // namespace boam
