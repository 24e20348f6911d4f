/*
 * Checks the text printer on the fixture's fresh 80x25 page. Each test drives txt_print, txt_fit,
 * txt_next_zone, txt_tab, txt_spc or the key-bar calls, then reads the page back through the
 * fixture's row and cursor readers. The state these calls share is the page's cursor and
 * pending_wrap, the owed line break: a full row leaves it, and the next character or a finish pays
 * it. Print-list tests call txt_fit before txt_print, as item() does, so the fit check sees the
 * cursor before the text moves it. Error checks reset err_state().pending to 0, because the calls
 * do nothing while an error is pending.
 */
#include "screen/number_text.h"
#include "tests/screen/screen_fixture.h"

#include <string>

using Print = ScreenTest;

namespace {

// Exactly one full row on the 80-column page, so printing it leaves the cursor on column 80 with a
// break owed, not on row 2.
const std::string eighty(80, 'x');

// Copies by the string's length, so results holding "\r" or only spaces compare whole.
std::string text_of(RtString* s) {
    return std::string(reinterpret_cast<char*>(s->data), s->len);
}

} // namespace

// ---- wrapping and the owed line break ----

TEST_F(Print, eighty_characters_with_finish_take_one_row) {
    // With finish 1 the break is paid at once: cursor 2,1 and nothing owed.
    print(eighty, 1);
    expect_screen({{1, eighty}}, 2, 1, 0);
}

// Without finish the cursor stays at 1,80 with pending_wrap 1. The first character of "next" pays
// the break, so the text fills columns 1 to 4 of row 2 and the cursor ends on column 5.
TEST_F(Print, eighty_characters_without_finish_owe_the_line_break) {
    print(eighty, 0);
    expect_screen({{1, eighty}}, 1, 80, 1);
    print("next", 0);
    expect_screen({{1, eighty}, {2, "next"}}, 2, 5, 0);
}

// An empty print with finish pays the owed break and adds no second one, so the cursor reaches row
// 2, not row 3.
TEST_F(Print, ending_the_statement_pays_the_owed_break_once) {
    print(eighty, 0);
    print("", 1);
    expect_screen({{1, eighty}}, 2, 1, 0);
}

// An empty text with finish 0 touches nothing, so the owed break survives.
TEST_F(Print, an_empty_print_without_finish_keeps_the_break_owed) {
    print(eighty, 0);
    print("", 0);
    expect_screen({{1, eighty}}, 1, 80, 1);
}

// The 81st character pays the break itself: "y" lands at 2,1, the cursor at 2,2, and nothing is
// owed.
TEST_F(Print, the_81st_character_starts_the_next_row) {
    print(eighty + "y", 0);
    expect_screen({{1, eighty}, {2, "y"}}, 2, 2, 0);
}

// The "\n" moves to row 2 and the finish adds its own break, so the cursor ends on row 3.
TEST_F(Print, a_line_feed_at_the_end_with_finish_breaks_twice) {
    print("line\n", 1);
    expect_screen({{1, "line"}}, 3, 1, 0);
}

// The print window is rows 1 to 24, so the finish on row 24 scrolls only those rows. "first"
// leaves the page, "last" moves up to 23, and row 25 keeps "status" in its attribute 7.
TEST_F(Print, finishing_on_row_24_scrolls_the_window_and_leaves_row_25) {
    print("first", 1);
    txt_locate(25, 1, 0, 0, 0, 3);
    print("status", 0);
    txt_locate(24, 1, 0, 0, 0, 3);
    // Foreground 2 on background 1 gives the attribute 0x12 expected in the new blank row:
    // background in the high nibble, foreground in the low.
    txt_color(2, 1, 0, 3);
    print("last", 1);
    expect_screen({{23, "last"}, {25, "status"}}, 24, 1, 0);
    // The new row 24 is blank in the current colours.
    for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(cell_load(page().cell(24, c)), (TextCell{32, 0x12}));
    EXPECT_EQ(cell_load(page().cell(25, 1)).attr, 7);
}

// Row 25 lies outside the window, yet its new line scrolls rows 1 to 24, so "top" is lost. The
// cursor goes to row 24, the window's last row, and "bottom" stays on row 25.
TEST_F(Print, a_new_line_from_row_25_scrolls_the_window_and_stays_on_its_last_row) {
    txt_locate(1, 1, 0, 0, 0, 3);
    print("top", 0);
    txt_locate(25, 1, 0, 0, 0, 3);
    print("bottom", 1);
    expect_screen({{25, "bottom"}}, 24, 1, 0);
}

// A window of row 10 alone: the finish scrolls it in place and blanks "a", and "b" is then printed
// at 10,1.
TEST_F(Print, a_one_row_window_scrolls_in_place) {
    txt_view_print(10, 10, 1);
    print("a", 1);
    print("b", 0);
    expect_screen({{10, "b"}}, 10, 2, 0);
}

// Two finishes on row 24 add 2 lines for the region 1 to 24. A new window 10 to 12 raises regions
// by one. Printing and clearing on a hidden snapshot page move no counter, and only the final
// clear of page 0 adds to clears.
TEST_F(Print, the_shown_page_counts_its_scrolled_lines_per_region_and_its_clears) {
    const ScrollCount start = txt_scroll_count();
    const uint32_t clears = screen_pages().clears.load();
    txt_locate(24, 1, 0, 0, 0, 3);
    print("a", 1);
    print("b", 1);
    ScrollCount now = txt_scroll_count();
    EXPECT_EQ(now.lines - start.lines, 2u);
    EXPECT_EQ(now.top, 1);
    EXPECT_EQ(now.bottom, 24);
    // Another region is a new count of its own.
    txt_view_print(10, 12, 3);
    txt_locate(12, 1, 0, 0, 0, 3);
    print("c", 1);
    const ScrollCount region = txt_scroll_count();
    EXPECT_EQ(region.regions, now.regions + 1);
    EXPECT_EQ(region.top, 10);
    EXPECT_EQ(region.bottom, 12);
    // Neither a page that is not shown nor its clear counts.
    const int32_t hidden = txt_page_snapshot();
    txt_set_write_page(hidden);
    txt_locate(12, 1, 0, 0, 0, 3);
    print("d", 1);
    txt_cls(0, 0, 0);
    EXPECT_EQ(txt_scroll_count().lines, region.lines);
    EXPECT_EQ(screen_pages().clears.load(), clears);
    txt_set_write_page(0);
    txt_page_free(hidden);
    txt_cls(0, 0, 0);
    EXPECT_EQ(screen_pages().clears.load(), clears + 1);
}

// ---- control codes ----

TEST_F(Print, bell_pauses_and_prints_nothing) {
    // The sleeps are cleared after "ab", so the list holds only the bell's pause of 250. The
    // cursor stays at column 3.
    print("ab", 0);
    vp.sleeps.clear();
    print("\a", 0);
    expect_screen({{1, "ab"}}, 1, 3, 0);
    EXPECT_EQ(vp.sleeps, std::vector<int>{250});
}

// The cursor moves to the next column of the form 8k+1 that lies past it. From 9 the next multiple
// of 8 after 8 is 16, so the tab lands on 17. From 8 it lands on 9.
TEST_F(Print, tab_stops_after_the_next_multiple_of_8) {
    struct Case {
        int from, to;
    } cases[] = {{1, 9}, {8, 9}, {9, 17}, {15, 17}, {72, 73}};
    for (const Case& c : cases) {
        txt_locate(3, c.from, 0, 0, 0, 3);
        print("\t", 0);
        EXPECT_EQ(page().cursor_col, c.to) << c.from;
        EXPECT_EQ(page().cursor_row, 3);
    }
}

// From column 79 the next stop would be 81, past the row, so the tab stops at 80 with the break
// owed. A following "z" pays it and lands at 2,1.
TEST_F(Print, tab_at_the_end_of_the_row_owes_or_wraps) {
    txt_locate(1, 79, 0, 0, 0, 3);
    print("\t", 0);
    expect_screen({}, 1, 80, 1);
    txt_locate(1, 79, 0, 0, 0, 3);
    print("\tz", 0);
    expect_screen({{2, "z"}}, 2, 2, 0);
}

// On 50 columns the stop after 49 would be 57, so the tab again ends at the last column, 50, with
// the break owed.
TEST_F(Print, tab_on_a_width_that_is_no_multiple_of_8_ends_at_the_owed_break) {
    txt_width(50, 25, 3);
    txt_locate(1, 49, 0, 0, 0, 3);
    print("\t", 0);
    expect_screen({}, 1, 50, 1);
}

// Codes 28 to 31 move right, left, up and down, 11 homes, and 13 returns. Movement wraps between
// rows but stops at the window's ends. On row 25, outside the window, up does nothing, and left
// stops at column 1.
TEST_F(Print, cursor_codes_move_without_scrolling) {
    struct Case {
        const char* what;
        int row, col;
        uint8_t code;
        int to_row, to_col;
    } cases[] = {
        {"right", 5, 5, 28, 5, 6},
        {"right wraps to the next row", 5, 80, 28, 6, 1},
        {"right to the last column", 5, 79, 28, 5, 80},
        {"right stops at the window's end", 24, 80, 28, 24, 80},
        {"right on row 25", 25, 10, 28, 25, 11},
        {"left", 5, 5, 29, 5, 4},
        {"left wraps to the row above", 5, 1, 29, 4, 80},
        {"left wraps from the window's last row", 24, 1, 29, 23, 80},
        {"left to the first column", 5, 2, 29, 5, 1},
        {"left stops at the window's start", 1, 1, 29, 1, 1},
        {"left from row 25's first column", 25, 1, 29, 25, 1},
        {"up", 5, 5, 30, 4, 5},
        {"up stops at the top", 1, 5, 30, 1, 5},
        {"up from the second row", 2, 5, 30, 1, 5},
        {"up from the window's last row", 24, 5, 30, 23, 5},
        {"up from row 25", 25, 5, 30, 25, 5},
        {"down", 5, 5, 31, 6, 5},
        {"down stops at the window's end", 24, 5, 31, 24, 5},
        {"down to the window's last row", 23, 5, 31, 24, 5},
        {"down from the top row", 1, 5, 31, 2, 5},
        {"home", 12, 40, 11, 1, 1},
        {"carriage return", 12, 40, 13, 13, 1},
    };
    // Each case locates afresh, so no case depends on where the one before it left the cursor.
    for (const Case& c : cases) {
        txt_locate(c.row, c.col, 0, 0, 0, 3);
        print(std::string(1, static_cast<char>(c.code)), 0);
        EXPECT_EQ(page().cursor_row, c.to_row) << c.what;
        EXPECT_EQ(page().cursor_col, c.to_col) << c.what;
    }
    // No movement code may leave a glyph anywhere on the page.
    for (int r = 1; r <= 25; ++r)
        EXPECT_EQ(row_text(r), "");
}

// The form feed blanks "gone" and homes the cursor, so "new" is printed from 1,1.
TEST_F(Print, form_feed_clears_the_screen) {
    print("gone", 1);
    print("\fnew", 0);
    expect_screen({{1, "new"}}, 1, 4, 0);
}

// Backspace, code 1 and escape are not interpreted: each is stored as its glyph, and the cursor
// advances three columns.
TEST_F(Print, backspace_and_other_codes_print_their_glyph) {
    print(std::string("\b\x01\x1b", 3), 0);
    EXPECT_EQ(cell_load(page().cell(1, 1)).code, 8);
    EXPECT_EQ(cell_load(page().cell(1, 2)).code, 1);
    EXPECT_EQ(cell_load(page().cell(1, 3)).code, 27);
    EXPECT_EQ(page().cursor_col, 4);
}

// With interpretation off, bell, tab and line feed are stored as codes 7, 9 and 10, and the bell
// causes no pause. Interpretation is switched back on before the checks.
TEST_F(Print, without_interpretation_every_code_prints) {
    txt_control_codes(0);
    print("\a\t\n", 0);
    txt_control_codes(1);
    EXPECT_EQ(cell_load(page().cell(1, 1)).code, 7);
    EXPECT_EQ(cell_load(page().cell(1, 2)).code, 9);
    EXPECT_EQ(cell_load(page().cell(1, 3)).code, 10);
    EXPECT_EQ(page().cursor_col, 4);
    EXPECT_TRUE(vp.sleeps.empty());
}

// Foreground 14 on background 4 gives the attribute 0x4E. The cell is written, but the cursor
// stays on column 7.
TEST_F(Print, put_char_stores_a_cell_in_the_current_colours_without_moving) {
    txt_color(14, 4, 0, 3);
    txt_locate(3, 7, 0, 0, 0, 3);
    txt_put_char('Q');
    EXPECT_EQ(cell_load(page().cell(3, 7)), (TextCell{'Q', 0x4E}));
    EXPECT_EQ(page().cursor_col, 7);
}

// ---- print lists: fit, zones, TAB and SPC ----

TEST_F(Print, fit_starts_a_new_line_only_when_the_item_would_not_fit) {
    // From column 71 the ten characters fill 71 to 80 exactly, so fit keeps the line and the break
    // is owed. From 75 only six columns remain, so fit starts row 4 and the cursor ends on column
    // 11.
    txt_locate(1, 71, 0, 0, 0, 3);
    item("0123456789");
    expect_screen({{1, std::string(70, ' ') + "0123456789"}}, 1, 80, 1);
    txt_locate(3, 75, 0, 0, 0, 3);
    item("0123456789");
    expect_screen({{1, std::string(70, ' ') + "0123456789"}, {4, "0123456789"}}, 4, 11, 0);
}

// The 82-character item does not fit after "ab", so it starts on row 2. Being longer than a row,
// it still wraps, and "cd" lands on row 3.
TEST_F(Print, an_item_longer_than_a_line_starts_at_column_1_and_wraps) {
    item("ab");
    item(eighty + "cd");
    expect_screen({{1, "ab"}, {2, eighty}, {3, "cd"}}, 3, 3, 0);
}

// With a break already owed, fit neither pays it nor adds another one.
TEST_F(Print, fit_leaves_an_owed_break_alone) {
    print(eighty, 0);
    txt_fit(rts_from_text("long item"));
    expect_screen({{1, eighty}}, 1, 80, 1);
}

// Zones start at 1, 15, 29, 43 and 57, and a comma always moves to the next zone strictly after
// the cursor. From 57 the zone at 71 has only 10 columns left, so the comma goes to column 80.
TEST_F(Print, commas_move_to_the_print_zones) {
    struct Case {
        int from, to;
    } cases[] = {{1, 15}, {3, 15}, {15, 29}, {16, 29}, {43, 57}, {57, 80}, {70, 80}, {79, 80}};
    for (const Case& c : cases) {
        txt_locate(2, c.from, 0, 0, 0, 3);
        txt_next_zone();
        EXPECT_EQ(page().cursor_col, c.to) << c.from;
        EXPECT_EQ(page().cursor_row, 2) << c.from;
        EXPECT_EQ(page().pending_wrap, 0) << c.from;
    }
}

// A zone starts an item only with a whole zone left: on 70 columns the one at 57 still does
// (14 columns to the end), on 69 it does not.
TEST_F(Print, a_comma_stops_at_the_last_zone_only_when_it_is_whole) {
    // On 69 columns the zone at 57 has only 13 columns, so the comma falls through to column 69,
    // the last one.
    for (const auto& [width, to] : {std::pair{70, 57}, std::pair{69, 69}}) {
        txt_width(width, 25, 3);
        txt_locate(2, 44, 0, 0, 0, 3);
        txt_next_zone();
        EXPECT_EQ(page().cursor_col, to) << width;
    }
}

// Each heading is followed by a comma, so the headings start at 1, 15, 29 and 43. The 21-character
// last item starts at 57 and ends at 77, so it fits without a new line.
TEST_F(Print, the_inventory_heading_spreads_over_the_zones) {
    for (const char* heading : {"Cash", "Food", "Ammo", "Clothes"}) {
        item(heading);
        txt_next_zone();
    }
    item("Medicine, parts, etc.");
    print("", 1);
    expect_screen({{1, "Cash          Food          Ammo          Clothes       Medicine, parts, "
                       "etc."}},
                  2, 1, 0);
}

// The comma from 57 lands on 80, leaving one column. "xy" needs two, so fit starts row 2. "z" fits
// in column 80 and leaves the break owed.
TEST_F(Print, after_a_comma_from_column_57_a_long_item_starts_a_new_line) {
    txt_locate(1, 57, 0, 0, 0, 3);
    txt_next_zone();
    item("xy");
    expect_screen({{2, "xy"}}, 2, 3, 0);
    txt_locate(5, 57, 0, 0, 0, 3);
    txt_next_zone();
    item("z");
    expect_screen({{2, "xy"}, {5, std::string(79, ' ') + "z"}}, 5, 80, 1);
}

// The comma's space fills column 80 and owes the break, and "next" pays it before printing at 2,1.
TEST_F(Print, a_comma_at_column_80_prints_its_space_and_owes_the_line_break) {
    txt_locate(1, 80, 0, 0, 0, 3);
    txt_next_zone();
    expect_screen({}, 1, 80, 1);
    item("next");
    expect_screen({{2, "next"}}, 2, 5, 0);
}

// The comma only pays the owed break, leaving the cursor at 2,1; it does not go on to zone 15.
TEST_F(Print, a_comma_after_an_owed_break_only_pays_it) {
    print(eighty, 0);
    txt_next_zone();
    expect_screen({{1, eighty}}, 2, 1, 0);
}

// TAB(n) returns text rather than moving the cursor. A target behind the cursor gives "\r" plus
// spaces. An n past the width is reduced by the width: TAB(90) targets column 10, nine spaces.
// TAB(160) reduces to 0, which targets column 1, giving no spaces. Locate's mask 2 sets only the
// column.
TEST_F(Print, tab_gives_the_spaces_or_a_new_line_to_the_column) {
    struct Case {
        int col, n;
        std::string text;
    } cases[] = {
        {10, 5, "\r    "},
        {1, 28, std::string(27, ' ')},
        {1, 23, std::string(22, ' ')},
        {1, 90, std::string(9, ' ')},
        {1, 80, std::string(79, ' ')},
        {1, 81, ""},
        {1, 160, ""},
        {3, 0, "\r"},
        {3, -5, "\r"},
        {10, 10, ""},
    };
    for (const Case& c : cases) {
        txt_locate(1, c.col, 0, 0, 0, 2);
        EXPECT_EQ(text_of(txt_tab(c.n)), c.text) << "TAB(" << c.n << ") at " << c.col;
    }
}

// TAB(5) from column 10 gives "\r" and four spaces, so "x" lands at 2,5 and the cursor at 2,6.
TEST_F(Print, tab_printed_moves_to_its_column) {
    txt_locate(1, 10, 0, 0, 0, 2);
    item(text_of(txt_tab(5)) + "x");
    expect_screen({{2, "    x"}}, 2, 6, 0);
}

// From column 75 six columns remain, so SPC(6) gives six spaces. SPC(10) gives "\r" and the
// remaining 10-6=4 spaces. SPC(85) reduces to 5, and from column 80 SPC(2) gives "\r" and one
// space.
TEST_F(Print, spc_gives_spaces_or_a_new_line_when_they_do_not_fit) {
    struct Case {
        int col, n;
        std::string text;
    } cases[] = {
        {1, 5, std::string(5, ' ')},
        {75, 6, std::string(6, ' ')},
        {75, 10, "\r    "},
        {1, 85, std::string(5, ' ')},
        {1, -3, ""},
        {1, 80, ""},
        {80, 2, "\r "},
    };
    for (const Case& c : cases) {
        txt_locate(1, c.col, 0, 0, 0, 2);
        EXPECT_EQ(text_of(txt_spc(c.n)), c.text) << "SPC(" << c.n << ") at " << c.col;
    }
}

// Arguments outside -32768 to 32767 return an empty string and leave error 7 pending. The pending
// error is reset before each next call, which would otherwise do nothing.
TEST_F(Print, tab_and_spc_outside_16_bits_are_out_of_memory) {
    for (int32_t n : {32768, -32769}) {
        EXPECT_EQ(txt_tab(n)->len, 0);
        EXPECT_EQ(err_state().pending, 7);
        err_state().pending = 0;
        EXPECT_EQ(txt_spc(n)->len, 0);
        EXPECT_EQ(err_state().pending, 7);
        err_state().pending = 0;
    }
    EXPECT_EQ(txt_tab(32767)->len, 46); // 32767 mod 80 = 47, from column 1
    EXPECT_EQ(txt_tab(-32768)->len, 0); // at most column 1, from column 1
    EXPECT_EQ(txt_spc(-32768)->len, 0);
    EXPECT_FALSE(err_pending());
}

// Each number is followed by a space. The expected row " 420 -3" keeps a leading space before 420
// but none before -3, and row_text trims the final space.
TEST_F(Print, numbers_print_with_their_spaces) {
    for (float v : {420.0f, -3.0f}) {
        RtString* t = rts_concat(num_to_text(v), rts_space());
        txt_fit(t);
        txt_print(t, 0);
    }
    print("", 1);
    expect_screen({{1, " 420 -3"}}, 2, 1, 0);
}

// With error 5 pending, none of the print-list calls moves the cursor or stores a cell, and TAB
// returns an empty string.
TEST_F(Print, nothing_prints_while_an_error_is_pending) {
    err_state().pending = 5;
    print("hidden", 1);
    txt_next_zone();
    txt_newline();
    txt_put_char('x');
    txt_fit(rts_from_text(eighty.c_str()));
    EXPECT_EQ(txt_tab(10)->len, 0);
    expect_screen({}, 1, 1, 0);
}

// ---- the function-key row ----

TEST_F(Print, keybar_after_cls_shows_the_key_numbers_on_row_25) {
    // The clear redraws row 25 with the key numbers at 8-column steps in attribute 7. The "x" on
    // row 1 is blanked, and the cursor returns to 1,1.
    print("x", 0);
    txt_keybar_show();
    txt_cls(0, 0, 0);
    expect_screen(
        {{25, "1       2       3       4       5       6       7       8       9       10"}}, 1, 1,
        0);
    for (int c = 1; c <= 80; ++c)
        ASSERT_EQ(cell_load(page().cell(25, c)).attr, 7);
}

// Hiding while the bar is off draws nothing. After the first show, the '#' written into 25,1
// survives a second show, which proves no redraw. Hide then blanks the whole row.
TEST_F(Print, keybar_hide_blanks_the_row_and_a_second_show_does_not_redraw) {
    txt_keybar_hide(); // already off: nothing drawn
    EXPECT_EQ(screen_pages().keybar_drawn, 0);
    txt_keybar_show();
    EXPECT_EQ(row_text(25).substr(0, 1), "1");
    cell_store(page().cell(25, 1), TextCell{'#', 7});
    txt_keybar_show();
    EXPECT_EQ(row_text(25).substr(0, 1), "#");
    txt_keybar_hide();
    EXPECT_EQ(row_text(25), "");
}

// Drawing row 25 neither scrolls the window nor pays the owed break.
TEST_F(Print, keybar_drawing_leaves_the_cursor_and_owed_break_alone) {
    print(eighty, 0);
    txt_keybar_show();
    EXPECT_EQ(page().cursor_row, 1);
    EXPECT_EQ(page().cursor_col, 80);
    EXPECT_EQ(page().pending_wrap, 1);
    EXPECT_EQ(row_text(24), "");
}

// Each slot is 8 columns: the digit in attribute 7, then a 7-column label in reverse 0x70, padded
// to the slot's end. "LIST\r" shows its carriage return as code 0x1b. The long label is cut to "A
// label", so '3' starts the next slot at column 17.
TEST_F(Print, keybar_labels_show_in_reverse_with_codes_replaced) {
    screen_pages().keybar_labels[0] = "LIST\r";
    screen_pages().keybar_labels[1] = "A label far too long";
    txt_keybar_show();
    EXPECT_EQ(row_text(25).substr(0, 17), std::string("1LIST") + '\x1b' + "  2A label3");
    EXPECT_EQ(cell_load(page().cell(25, 1)).attr, 0x07);
    EXPECT_EQ(cell_load(page().cell(25, 2)).attr, 0x70);
    EXPECT_EQ(cell_load(page().cell(25, 8)).attr, 0x70); // padding to the slot's end
    EXPECT_EQ(cell_load(page().cell(25, 17)).attr, 0x07);
}

// Five 8-column slots fill the 40 columns.
TEST_F(Print, keybar_on_a_40_column_screen_has_five_slots) {
    txt_width(40, 25, 1);
    txt_keybar_show();
    EXPECT_EQ(row_text(25), "1       2       3       4       5");
}

// With page 2 as write page, the bar is still drawn on page 0's row 25. Page 2 stays blank and
// remains the write page.
TEST_F(Print, keybar_draws_on_page_0_whatever_page_is_written) {
    txt_set_write_page(2);
    txt_keybar_show();
    EXPECT_EQ(row_text(25, screen_pages().page_table[0]).substr(0, 1), "1");
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(txt_write_page(), screen_pages().page_table[2]);
}
