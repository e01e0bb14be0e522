// SPDX-License-Identifier: MIT
// Module boam: the dialogue with the user and the final report.
#pragma once

#include <cstdint>

namespace boam {

// Asks for a number and a repeat count, explains, and hands both to
// duv::add_and_announce. Returns what that returns.
std::int16_t main();

// Called back by duv with the sum: writes the report and returns the count
// of characters written, or -1 when the write failed.
std::int16_t show_result(std::int16_t sum);

} // namespace boam
