// SPDX-License-Identifier: MIT
// Module duv: the sum, the bell and the slogan, straight through the
// system's console services.
#pragma once

#include <cstdint>

namespace duv {

// number + 2, stored before any output and read back for the report.
extern std::int16_t sum_cell;

// The slogan as the write-dollar-text service takes it: the '$' ends it and
// is never written. Its line end is a line feed, then a carriage return.
extern const char slogan_line[17];

// Stores the sum, rings the bell, writes the slogan `count` times (an
// unsigned repeat count) and returns what boam::show_result returns.
std::int16_t add_and_announce(std::int16_t number, std::int16_t count);

} // namespace duv
