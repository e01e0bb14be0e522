// SPDX-License-Identifier: MIT
// The arrangements of redirected standard handles that every build of the
// program is run in, with the sum and the count of slogan lines each gives.
#pragma once

#include "expected.h"
#include "process.h"

#include <string>
#include <vector>

namespace process {

struct redirect_case {
    const char* name;
    std::string input;
    input_kind in;
    output_kind out;
    int sum;
    unsigned lines;
};

inline const std::vector<redirect_case> redirect_cases = {
    {"file_to_file", "5\n3\n", input_kind::file, output_kind::file, 7, 3},
    {"pipe_to_pipe", "5\n3\n", input_kind::pipe, output_kind::pipe, 7, 3},
    {"file_to_pipe", "5\r\n3\r\n", input_kind::file, output_kind::pipe, 7, 3},
    {"pipe_one_byte_at_a_time", "12 -5\n", input_kind::pipe_byte_by_byte, output_kind::pipe, 14,
     65531},
    {"letters_stop_both_reads", "abc\n3\n", input_kind::file, output_kind::file, 2, 0},
    {"two_numbers_on_one_line", "5 7", input_kind::file, output_kind::file, 7, 7},
    {"letters_after_a_number_stay", "12abc\n4\n", input_kind::pipe, output_kind::file, 14, 0},
    {"wraps_past_32767", "40000\n0\n", input_kind::file, output_kind::file, -25534, 0},
    {"sum_wraps", "32767\n1\n", input_kind::file, output_kind::file, -32767, 1},
    {"ctrl_z_ends_the_input",
     "\x1A"
     "5\n3\n",
     input_kind::file, output_kind::file, 2, 0},
    {"blank_lines_are_skipped", "\r\n\r\n5\r\n\r\n3\r\n", input_kind::file, output_kind::file, 7,
     3},
    {"empty_input", "", input_kind::file, output_kind::file, 2, 0},
    {"input_is_null_device", "", input_kind::null_device, output_kind::file, 2, 0},
    {"input_closed", "", input_kind::closed, output_kind::file, 2, 0},
    {"input_is_a_directory", "", input_kind::directory, output_kind::file, 2, 0},
    {"count_minus_one", "0\n-1\n", input_kind::file, output_kind::file, 2, 65535}};

// Standard output a file that may grow only to `limit` bytes: the write that
// crosses the limit is taken in part, and the system refuses the rest.
struct limit_case {
    const char* name;
    std::string input;
    long limit;
    int sum;
    unsigned lines;
};

inline const std::vector<limit_case> limit_cases = {
    // The bell and 40 slogan lines are 641 bytes; the text written at exit
    // then crosses the limit.
    {"inside_the_text_written_at_exit", "5\n40\n", 1024, 7, 40},
    // The bell and 63 lines are 1,009 bytes: the 64th line's one write is
    // taken in part, 15 of its 16 bytes.
    {"inside_a_slogan_line", "5\n100\n", 1024, 7, 100}};

// `command` with its input from a file and its output to a file limited as
// `c` says.
inline outcome run_size_limited(const std::vector<std::string>& command, const limit_case& c) {
    options how;
    how.file_size_limit = c.limit;
    return run(command, c.input, input_kind::file, output_kind::file, how);
}

// What the file must hold: the program's output up to the limit.
inline std::string kept_bytes(const limit_case& c) {
    return expected::in_file(c.sum, c.lines).substr(0, static_cast<std::size_t>(c.limit));
}

} // namespace process
