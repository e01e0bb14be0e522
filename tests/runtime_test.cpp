// SPDX-License-Identifier: MIT
// The console run-time against a scripted system: reading numbers, discarding
// pending input, text mode, buffering and the formatted write.
#include "fake_platform.h"

#include "runtime/runtime.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// No case scans to this value, so finding it afterwards shows that nothing was stored.
constexpr std::int16_t untouched = 1234;

// The byte the next read would hand out, as a character, or "end".
std::string next_byte() {
    // This takes the byte off the stream, so a test can look at a given byte only once, and only
    // after the scan.
    const int c = runtime::get_byte(runtime::standard_in);
    return c == runtime::end_of_input ? "end" : std::string(1, static_cast<char>(c));
}

struct scan_case {
    const char* input;
    int result;
    std::int16_t stored;
    const char* next;
};

class scan_decimal_reads : public testing::TestWithParam<scan_case> {};

TEST_P(scan_decimal_reads, stores_the_entry_modulo_65536) {
    const scan_case& c = GetParam();
    fake::reset(false, false);
    fake::input.reads = {c.input};
    std::int16_t target = untouched;
    EXPECT_EQ(runtime::scan_decimal(runtime::standard_in, target), c.result);
    EXPECT_EQ(target, c.stored);
    EXPECT_EQ(next_byte(), c.next);
}

// The low 16 bits are kept: 40000 - 65536 = -25536, and 3000000000 leaves 24064. In 42949672961
// the tenth digit brings the value to 4294967296, past 32 bits: it is consumed, -1 is stored (0
// after a minus sign) and the final 1 stays. A lone minus sign gives 0 and not end_of_input,
// because a character was consumed before the end. Literals such as "\x80" "5" are split so that
// the 5 does not join the hex escape.
INSTANTIATE_TEST_SUITE_P(
    entries, scan_decimal_reads,
    testing::Values(scan_case{"5", 1, 5, "end"}, scan_case{"  \n\t\v\f+12x", 1, 12, "x"},
                    scan_case{"-7 ", 1, -7, " "}, scan_case{"32767\n", 1, 32767, "\n"},
                    scan_case{"40000", 1, -25536, "end"}, scan_case{"65538", 1, 2, "end"},
                    scan_case{"3000000000", 1, 24064, "end"}, scan_case{"-65535", 1, 1, "end"},
                    scan_case{"4294967295", 1, -1, "end"}, scan_case{"2147483648", 1, 0, "end"},
                    scan_case{"-2147483649", 1, -1, "end"},
                    // Past 32 bits: the digit that overflows is consumed, the rest stay.
                    scan_case{"42949672961", 1, -1, "1"}, scan_case{"-42949672961", 1, 0, "1"},
                    scan_case{"99999999999999999999", 1, -1, "9"},
                    // No digit: nothing stored, a sign stays consumed.
                    scan_case{"-x", 0, untouched, "x"}, scan_case{"+-3", 0, untouched, "-"},
                    scan_case{"abc", 0, untouched, "a"}, scan_case{"-", 0, untouched, "end"},
                    scan_case{"", runtime::end_of_input, untouched, "end"},
                    scan_case{" \n \n", runtime::end_of_input, untouched, "end"},
                    scan_case{"\x80"
                              "5",
                              0, untouched, "\x80"},
                    // Text mode: carriage returns vanish, 0x1A ends the input for good.
                    scan_case{"\r\n1\r2\r\n", 1, 12, "\n"},
                    scan_case{"1\x1A"
                              "2",
                              1, 1, "end"},
                    scan_case{"\x1A"
                              "5",
                              runtime::end_of_input, untouched, "end"}));

TEST(input, ends_for_good_at_0x1a_without_reading_further) {
    fake::reset(true, true);
    fake::input.reads = {"\x1A\r\n", "5\r\n"};
    std::int16_t target = untouched;
    EXPECT_EQ(runtime::scan_decimal(runtime::standard_in, target), runtime::end_of_input);
    // The second scan must not ask the system again: the count of read calls stays at one and the
    // waiting 5 is left unread.
    EXPECT_EQ(runtime::scan_decimal(runtime::standard_in, target), runtime::end_of_input);
    EXPECT_EQ(target, untouched);
    EXPECT_EQ(fake::input.read_calls, 1);
}

TEST(input, a_console_hands_over_one_line_per_refill) {
    fake::reset(true, true);
    // The first two lines are white space, which the scan skips at one read each before it finds
    // 42 in the third. The 7 is not read ahead.
    fake::input.reads = {"\r\n", "   \r\n", "42\r\n", "7\r\n"};
    std::int16_t target = 0;
    runtime::scan_decimal(runtime::standard_in, target);
    EXPECT_EQ(target, 42);
    EXPECT_EQ(fake::input.read_calls, 3);
}

TEST(input, a_file_refill_reads_until_the_buffer_is_full) {
    fake::reset(false, false);
    // The buffer holds 512 bytes. The first three reads give 3 of them, so the fourth takes 509 of
    // the 600 and leaves 91 behind. The scan itself stops at the minus sign.
    fake::input.reads = {"1", "2", "-", std::string(600, '5')};
    std::int16_t target = 0;
    runtime::scan_decimal(runtime::standard_in, target);
    EXPECT_EQ(target, 12);
    EXPECT_EQ(fake::input.read_calls, 4);
    EXPECT_EQ(fake::input.reads.front().size(), 600u - 509u);
}

// Two answers read the way the dialogue reads them.
struct answers {
    // Zero is what remains when a scan finds no number, and the cases with letters count on it.
    std::int16_t number = 0;
    std::int16_t count = 0;
};

answers read_two_answers() {
    answers a;
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, a.number);
    // This call decides what is left of the first answer; the one before the first scan finds
    // nothing buffered yet.
    runtime::discard_pending(runtime::standard_in);
    runtime::scan_decimal(runtime::standard_in, a.count);
    return a;
}

struct discard_case {
    const char* name;
    bool device;
    std::deque<std::string> reads;
    std::int16_t number;
    std::int16_t count;
};

class discard_pending_drops : public testing::TestWithParam<discard_case> {};

TEST_P(discard_pending_drops, what_the_stream_kind_says) {
    const discard_case& c = GetParam();
    fake::reset(c.device, true);
    fake::input.reads = c.reads;
    const answers a = read_two_answers();
    EXPECT_EQ(a.number, c.number);
    EXPECT_EQ(a.count, c.count);
}

// Enough spaces to put the minus sign of 12-5 at byte 512, the last in the buffer: 509 + 2 + 1.
// The scan puts it back there, the discard drops it, and the second scan finds 5 instead of the -5
// that the short file gives.
const std::string to_buffer_end = std::string(509, ' ');

// In a file, letters are neither consumed nor dropped, so both scans stop at the same a and both
// numbers stay 0. In the split pipe the first three reads fill the buffer, which puts the minus
// sign at its end just as the single long read does.
INSTANTIATE_TEST_SUITE_P(
    streams, discard_pending_drops,
    testing::Values(
        // A console drops the rest of the answer's line.
        discard_case{"console_letters", true, {"abc\r\n", "3\r\n"}, 0, 3},
        discard_case{"console_two_numbers", true, {"5 7\r\n", "9\r\n"}, 5, 9},
        discard_case{"console_trailing_letters", true, {"12abc\r\n", "4\r\n"}, 12, 4},
        // A file keeps everything still to come.
        discard_case{"file_letters", false, {"abc\r\n3\r\n"}, 0, 0},
        discard_case{"file_two_numbers", false, {"5 7\r\n"}, 5, 7},
        discard_case{"file_trailing_letters", false, {"12abc\r\n4\r\n"}, 12, 0},
        discard_case{"file_sign_inside_buffer", false, {"12-5"}, 12, -5},
        // ...but a byte put back as the last one of a full buffer goes.
        discard_case{"file_sign_at_buffer_end", false, {to_buffer_end + "12-5"}, 12, 5},
        discard_case{
            "file_sign_at_the_end_of_a_split_pipe", false, {to_buffer_end, "12", "-", "5"}, 12, 5}),
    [](const testing::TestParamInfo<discard_case>& info) { return info.param.name; });

TEST(output, a_device_gets_each_formatted_write_as_one_write) {
    fake::reset(true, true);
    // The count is of characters before translation, 3 + 6 + 1 + 1 = 11, while the two added
    // carriage returns make it 13 bytes on the device.
    EXPECT_EQ(runtime::print(runtime::standard_out, "a\nb%d%c\n", -32767, 'z'), 11);
    ASSERT_EQ(fake::output.writes.size(), 1u);
    EXPECT_EQ(fake::output.writes[0], "a\r\nb-32767z\r\n");
    runtime::print(runtime::standard_out, "%d", 0);
    EXPECT_EQ(fake::all_written(fake::output), "a\r\nb-32767z\r\n0");
}

TEST(output, a_file_gets_nothing_before_the_write_out) {
    fake::reset(false, false);
    EXPECT_EQ(runtime::print(runtime::standard_out, "one\n"), 4);
    // The low eight bits of each value are written: -103 + 256 = 0x99 and -114 + 256 = 0x8E.
    EXPECT_EQ(runtime::print(runtime::standard_out, "%c%c", -103, -114), 2);
    EXPECT_TRUE(fake::output.writes.empty());
    runtime::write_out(runtime::standard_out);
    ASSERT_EQ(fake::output.writes.size(), 1u);
    EXPECT_EQ(fake::output.writes[0], "one\r\n\x99\x8E");
}

TEST(output, a_file_buffer_is_written_out_when_the_513th_byte_arrives) {
    fake::reset(false, false);
    const std::string first(511, 'x');
    runtime::print(runtime::standard_out, first.c_str());
    EXPECT_TRUE(fake::output.writes.empty());
    runtime::print(runtime::standard_out, "\n"); // "\r\n": the 512th and 513th bytes
    // The \r fills byte 512 without causing a write; the \n finds no room and sends the full
    // buffer out first. A line ending can thus be split between two writes.
    ASSERT_EQ(fake::output.writes.size(), 1u);
    EXPECT_EQ(fake::output.writes[0], first + "\r");
    runtime::write_out(runtime::standard_out);
    EXPECT_EQ(fake::output.writes.back(), "\n");
}

TEST(output, a_long_text_to_a_device_leaves_in_buffer_sized_pieces) {
    fake::reset(true, true);
    const std::string text(1100, 'y');
    EXPECT_EQ(runtime::print(runtime::standard_out, text.c_str()), 1100);
    // The pieces are 512 + 512 + 76 bytes. On a device the last one, though it does not fill the
    // buffer, also leaves before print returns.
    ASSERT_EQ(fake::output.writes.size(), 3u);
    EXPECT_EQ(fake::all_written(fake::output), text);
}

TEST(output, a_failed_write_makes_the_count_minus_one) {
    // The output has to be a device here: for a file this short text would stay in the buffer, and
    // print would not meet the failure.
    fake::reset(true, true);
    fake::output.fail_writes = true;
    EXPECT_EQ(runtime::print(runtime::standard_out, "text\n"), -1);
    EXPECT_NE(platform::write_error_text(), nullptr);
}

TEST(output, reading_a_console_leaves_a_file_buffer_alone) {
    // Console input with a file for output: refilling from the console must not push the buffered
    // prompt out.
    fake::reset(true, false);
    fake::input.reads = {"5\r\n"};
    runtime::print(runtime::standard_out, "prompt");
    std::int16_t target = 0;
    runtime::scan_decimal(runtime::standard_in, target);
    EXPECT_EQ(target, 5);
    EXPECT_TRUE(fake::output.writes.empty());
}

} // namespace
