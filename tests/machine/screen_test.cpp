// SPDX-License-Identifier: MIT
// The text screen's teletype and the key queue.
#include "machine/screen/keys.h"
#include "machine/screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace machine;

// A screen in plain memory, row by row, two bytes a cell: the character, then its attribute. The
// state points into this object's own cells, so a copied fixture would still draw on the first
// one.
struct screen_fixture {
    std::vector<u8> cells = std::vector<u8>(screen::columns * screen::rows * 2u);
    // Must stay below cells: members are initialised in order, and this takes the address of their
    // data.
    screen::state s{cells.data(), 0, 0, 0};

    screen_fixture() { screen::clear(s); }

    void type(const std::string& text) {
        for (char c : text) {
            screen::teletype(s, static_cast<u8>(c));
        }
    }
    std::string row(int r) const {
        std::string text;
        for (int c = 0; c < screen::columns; ++c) {
            text +=
                static_cast<char>(cells[static_cast<std::size_t>((r * screen::columns + c) * 2)]);
        }
        // In a blank row find_last_not_of gives npos, and adding 1 wraps it to 0, so the result is
        // "".
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    u8 attribute(int r, int c) const {
        return cells[static_cast<std::size_t>((r * screen::columns + c) * 2 + 1)];
    }
};

struct teletype_case {
    const char* name;
    std::string text;
    std::vector<std::string> rows; // the first rows of the screen
    int row;
    int column;
    unsigned bells;
};

// The row and column are where the cursor ends, one past the last character drawn. In the tab case
// a is at 0, the tab goes to 8, b leaves the cursor at 9, the next tab goes to 16, and c leaves it
// at 17.
const std::vector<teletype_case> teletype_cases = {
    {"plain", "ab", {"ab"}, 0, 2, 0},
    {"carriage_return_goes_to_the_row_start", "abc\rX", {"Xbc"}, 0, 1, 0},
    {"line_feed_keeps_the_column", "ab\ncd", {"ab", "  cd"}, 1, 4, 0},
    {"backspace_moves_back_without_rubbing_out", "ab\bX", {"aX"}, 0, 2, 0},
    {"backspace_stops_at_the_row_start", "\b\bX", {"X"}, 0, 1, 0},
    {"tab_goes_to_the_next_multiple_of_8", "a\tb\tc", {"a       b       c"}, 0, 17, 0},
    {"bell_rings_and_draws_nothing", "a\ab\a", {"ab"}, 0, 2, 2},
    {"control_codes_are_drawn", "\x1A\x03", {"\x1A\x03"}, 0, 2, 0},
    {"wraps_at_the_end_of_a_row", std::string(80, 'x') + "y", {std::string(80, 'x'), "y"}, 1, 1, 0},
};

class teletype : public testing::TestWithParam<teletype_case> {};

TEST_P(teletype, draws_and_moves_the_cursor) {
    const teletype_case& c = GetParam();
    screen_fixture f;
    f.type(c.text);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
        EXPECT_EQ(f.row(static_cast<int>(r)), c.rows[r]) << "row " << r;
    }
    // The row below the expected ones must be blank, which catches a character drawn too far down.
    EXPECT_EQ(f.row(static_cast<int>(c.rows.size())), "");
    EXPECT_EQ(f.s.row, c.row);
    EXPECT_EQ(f.s.column, c.column);
    EXPECT_EQ(f.s.bells, c.bells);
}

INSTANTIATE_TEST_SUITE_P(cases, teletype, testing::ValuesIn(teletype_cases),
                         [](const testing::TestParamInfo<teletype_case>& info) {
                             return std::string(info.param.name);
                         });

TEST(teletype, scrolls_at_the_bottom_with_a_plain_blank_row) {
    screen_fixture f;
    for (int i = 0; i < 25; ++i) {
        f.type("line " + std::to_string(i) + "\r\n");
    }
    f.cells[(23 * 80 + 3) * 2 + 1] = 0x1F; // a coloured cell that scrolls up
    f.type("last");
    EXPECT_EQ(f.row(0), "line 1");
    EXPECT_EQ(f.row(23), "line 24");
    EXPECT_EQ(f.row(24), "last");
    EXPECT_EQ(f.s.row, 24);
    f.type("\r\n");
    EXPECT_EQ(f.row(22), "line 24");
    EXPECT_EQ(f.attribute(22, 3), 0x1F);
    EXPECT_EQ(f.row(24), "");
    EXPECT_EQ(f.attribute(24, 3), screen::plain);
}

TEST(teletype, a_character_keeps_the_attribute_of_its_cell) {
    screen_fixture f;
    // Byte 1 is the attribute of the top left cell.
    f.cells[1] = 0x4E;
    f.type("A");
    EXPECT_EQ(f.attribute(0, 0), 0x4E);
    EXPECT_EQ(f.attribute(0, 1), screen::plain);
}

TEST(set_cursor, keeps_the_cursor_on_the_screen) {
    screen_fixture f;
    // Both values are too large and are cut to the last row and column. The a then fills the
    // bottom right cell, and the b scrolls that row up to 23.
    screen::set_cursor(f.s, 200, 200);
    EXPECT_EQ(f.s.row, 24);
    EXPECT_EQ(f.s.column, 79);
    f.type("ab"); // wraps and scrolls rather than writing past the screen
    EXPECT_EQ(f.row(23).back(), 'a');
    EXPECT_EQ(f.row(24), "b");
}

TEST(keys, come_out_in_order_and_a_full_queue_refuses_more) {
    static keys::queue q{};
    for (u32 i = 0; i < keys::capacity; ++i) {
        ASSERT_TRUE(keys::put(q, static_cast<u16>(i)));
    }
    // All of the capacity can be used, and only the put after that is refused. The takes below
    // show that the refused key neither replaced a waiting one nor was queued.
    EXPECT_FALSE(keys::put(q, 1));
    for (u32 i = 0; i < keys::capacity; ++i) {
        ASSERT_EQ(keys::take(q), static_cast<u16>(i));
    }
    EXPECT_TRUE(keys::empty(q));
}

TEST(keys, carry_the_scan_code_of_their_key) {
    // The scan code is in the high byte and the character in the low one: 05h and 34h for 4. Shift
    // changes only the low byte, so a and A share 1Eh.
    EXPECT_EQ(keys::from_character('4'), 0x0534);
    EXPECT_EQ(keys::from_character('\r'), 0x1C0D);
    EXPECT_EQ(keys::from_character('a'), 0x1E61);
    EXPECT_EQ(keys::from_character('A'), 0x1E41);
    EXPECT_EQ(keys::from_character('~'), 0x297E);
    EXPECT_EQ(keys::from_character(0x1A), 0x2C1A); // Ctrl-Z
    EXPECT_EQ(keys::from_character(0x03), 0x2E03); // Ctrl-C
    EXPECT_EQ(keys::from_character(0x08), 0x0E08);
}

} // namespace
