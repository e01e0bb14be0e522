// SPDX-License-Identifier: MIT
// The answers BOAM.COM is run with on each DOS machine, standard input a
// file and standard output a file or NUL; each must write what build/boam
// writes for the same input, and end with ERRORLEVEL 0.
#pragma once

#include <string>
#include <vector>

namespace dos_cases {

struct dos_case {
    const char* name;
    std::string input;
    bool to_null_device = false;
};

inline const std::vector<dos_case> cases = {
    {"count_3", "5\r\n3\r\n"},
    {"count_0", "5\r\n0\r\n"},
    {"count_minus_1", "0\r\n-1\r\n"},
    {"not_a_number", "abc\r\n3\r\n"},
    {"signs", "+12\r\n-x\r\n"},
    {"sign_then_letter", "-x\r\n4\r\n"},
    {"wraps", "40000\r\n1\r\n"},
    {"overflow_leaves_a_digit", "99999999999\r\n2\r\n"},
    {"above_32_bits", "3000000000\r\n2\r\n"},
    {"ctrl_z", "7\r\n\x1A"
               "3\r\n"},
    {"carriage_returns", "\r\r5\r\r\n\r3\r\n"},
    {"bare_line_feeds", "5\n3\n"},
    {"empty", ""},
    {"put_back_at_buffer_end", std::string(509, ' ') + "12-5\r\n"},
    {"to_nul", "5\r\n3\r\n", true},
};

} // namespace dos_cases
