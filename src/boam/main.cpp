// SPDX-License-Identifier: MIT
// The dialogue: two questions, two answers, an explanation.
#include "boam/boam.h"
#include "duv/duv.h"
#include "runtime/runtime.h"

namespace boam {

std::int16_t main() {
    std::int16_t number = 0;
    std::int16_t count = 0;

    runtime::print(runtime::standard_out, "\n\n     Enter a number to be added to 2:\n     ");
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, number);

    runtime::print(runtime::standard_out,
                   "\n\n     Enter the number of times to display a message:\n     ");
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, count);

    runtime::print(runtime::standard_out, "\n\n     This program uses boam and duv to add\n"
                                          "     2 to an input number, and display count\n"
                                          "     messages, and beep.  The results are:\n\n");

    return duv::add_and_announce(number, count);
}

} // namespace boam
