/*
 * Tests the calls that shape the screen on the fixture's fresh page set: start-up state,
 * txt_locate with its mask of given arguments, cls, color, view_print, width, restart, and page
 * handles with their copies. Numbered display pages are cut from one video_memory block, while
 * snapshots are records reached by negative handles. A refused argument leaves error 5 pending and
 * the page unchanged. The calls tested do nothing while any error is pending, so each refusal
 * check resets the error before its next call. Rebuilding pages while workers run waits on the
 * composer_hold handshake, which the last tests drive with a fake sleep and with the real composer
 * thread.
 */
#include "screen/compose.h"
#include "screen/display.h"
#include "screen/palettes.h"
#include "screen/text_screen.h"
#include "tests/screen/screen_fixture.h"

#include <atomic>
#include <chrono>
#include <thread>

using TextScreen = ScreenTest;

// ---- start-up ----

TEST_F(TextScreen, starts_as_80_by_25_blank_cells_with_a_hidden_cursor) {
    // The window is 1 to 24, so row 25 lies outside it. The first 16 palette entries come from the
    // default table and entry 16 is zero. The display, write and source pages all start as the
    // same page.
    ScreenPage& p = page();
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.height, 25);
    EXPECT_EQ(p.font, 16);
    EXPECT_EQ(p.view_top, 1);
    EXPECT_EQ(p.view_bottom, 24);
    EXPECT_EQ(p.cursor_row, 1);
    EXPECT_EQ(p.cursor_col, 1);
    EXPECT_EQ(p.cursor_visible, 0);
    EXPECT_EQ(p.cursor_start, 4);
    EXPECT_EQ(p.cursor_stop, 4);
    EXPECT_EQ(p.fg_colour, 7);
    EXPECT_EQ(p.bg_colour, 0u);
    for (int i = 0; i < p.cell_count(); ++i)
        ASSERT_EQ(p.cells[i], blank_cell) << i;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(p.palette[i], default_palette_256[i]);
    EXPECT_EQ(p.palette[16], 0u);
    EXPECT_EQ(txt_display_page(), &p);
    EXPECT_EQ(txt_source_page_handle(), txt_write_page_handle());
    EXPECT_EQ(screen_pages().tall_screen_allowed, 1);
}

// Offsets count cells: 2048 cells per 4096 bytes, enough for 80x25. Display pages share video
// memory, so none owns its cells, but each owns a palette.
TEST_F(TextScreen, the_eight_pages_are_cut_from_video_memory_at_4096_bytes) {
    ScreenPageSet& set = screen_pages();
    ASSERT_GE(set.page_table.size(), 8u);
    for (int n = 0; n < 8; ++n) {
        ScreenPage* p = set.page_table[n];
        EXPECT_EQ(p->cells, set.video_memory.get() + n * 2048) << n;
        EXPECT_TRUE(p->flags & page_is_display);
        EXPECT_FALSE(p->flags & page_owns_cells);
        EXPECT_TRUE(p->flags & page_owns_palette);
    }
}

// ---- txt_locate ----

TEST_F(TextScreen, locate_accepts_row_25_outside_the_print_window) {
    // Row 25 is outside the print window, but locate still accepts it.
    txt_locate(25, 80, 0, 0, 0, 3);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().cursor_row, 25);
    EXPECT_EQ(page().cursor_col, 80);
}

TEST_F(TextScreen, locate_rejects_bad_arguments_and_changes_nothing) {
    struct Case {
        int row, col, cursor, start, stop;
        unsigned given;
    } cases[] = {
        {0, 1, 0, 0, 0, 1},  {1, 0, 0, 0, 0, 2},  {1, 81, 0, 0, 0, 2},  {1, 1, 2, 0, 0, 4},
        {1, 1, 0, -1, 0, 8}, {1, 1, 0, 32, 0, 8}, {1, 1, 0, 0, 32, 16},
    };
    for (const Case& c : cases) {
        txt_locate(3, 4, 0, 0, 0, 3);
        txt_locate(c.row, c.col, c.cursor, c.start, c.stop, c.given);
        EXPECT_EQ(err_state().pending, 5) << c.row << "," << c.col << " given " << c.given;
        EXPECT_EQ(page().cursor_row, 3);
        EXPECT_EQ(page().cursor_col, 4);
        EXPECT_EQ(page().cursor_start, 4);
        err_state().pending = 0;
    }
}

// The last values each argument takes, beside the first it refuses (in the table above).
TEST_F(TextScreen, locate_takes_every_argument_up_to_its_limit) {
    // Mask 31 gives all five arguments at their highest accepted values. The second call checks
    // the low ends, column 1 and stop 0.
    txt_locate(24, 80, 1, 31, 31, 31);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().cursor_row, 24);
    EXPECT_EQ(page().cursor_col, 80);
    EXPECT_EQ(page().cursor_start, 31);
    EXPECT_EQ(page().cursor_stop, 31);
    txt_locate(1, 1, 0, 0, 0, 31);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().cursor_col, 1);
    EXPECT_EQ(page().cursor_stop, 0);
}

// With the window at rows 5 to 10, row 4 is refused.
TEST_F(TextScreen, locate_above_the_print_window_is_refused) {
    txt_view_print(5, 10, 1);
    txt_locate(4, 1, 0, 0, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
}

// Giving only the cursor flag does not move the cursor: pending_wrap changes from 1 to 2 instead
// of clearing. Giving a column clears it to 0.
TEST_F(TextScreen, locate_clears_the_owed_line_break_or_marks_it_when_not_moving) {
    print(std::string(80, 'x'), 0);
    ASSERT_EQ(page().pending_wrap, 1);
    txt_locate(0, 0, 1, 0, 0, 4); // cursor only
    EXPECT_EQ(page().pending_wrap, 2);
    EXPECT_EQ(page().cursor_visible, 1);
    txt_locate(0, 5, 0, 0, 0, 2);
    EXPECT_EQ(page().pending_wrap, 0);
    EXPECT_EQ(page().cursor_col, 5);
}

// The cursor shape goes to all eight display pages, not only to the write page.
TEST_F(TextScreen, cursor_shape_reaches_every_display_page) {
    txt_locate(0, 0, 1, 0, 7, 4 | 8 | 16);
    for (int n = 0; n < 8; ++n) {
        const ScreenPage* p = screen_pages().page_table[n];
        EXPECT_EQ(p->cursor_visible, 1) << n;
        EXPECT_EQ(p->cursor_start, 0) << n;
        EXPECT_EQ(p->cursor_stop, 7) << n;
    }
}

// On the starting 80x25 screen, a row past 25 switches to 80x50 with font 8 and a window down to
// 49. Rows 1 to 25 keep their text and attribute 0x1E (background 1, foreground 14), and the
// colours stay. tall_screen_allowed drops to 0. Row 50 is then accepted and row 51 refused.
TEST_F(TextScreen, a_row_beyond_25_switches_to_80_by_50_keeping_rows_1_to_25) {
    txt_color(14, 1, 0, 3);
    print("top line", 1);
    txt_locate(25, 1, 0, 0, 0, 3);
    print("row 25", 0);
    txt_locate(30, 2, 0, 0, 0, 3);
    ASSERT_FALSE(err_pending());
    ScreenPage& p = page();
    EXPECT_EQ(p.width, 80);
    EXPECT_EQ(p.height, 50);
    EXPECT_EQ(p.font, 8);
    EXPECT_EQ(p.view_bottom, 49);
    EXPECT_EQ(p.cursor_row, 30);
    EXPECT_EQ(p.cursor_col, 2);
    EXPECT_EQ(row_text(1), "top line");
    EXPECT_EQ(row_text(25), "row 25");
    EXPECT_EQ(cell_load(p.cell(1, 1)).attr, 0x1E);
    EXPECT_EQ(p.fg_colour, 14);
    EXPECT_EQ(p.bg_colour, 1u);
    EXPECT_EQ(screen_pages().tall_screen_allowed, 0);
    txt_locate(50, 80, 0, 0, 0, 3);
    EXPECT_FALSE(err_pending());
    txt_locate(51, 1, 0, 0, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
}

// The switch itself takes row 50 and the columns 1 to 80, like any locate on the tall screen.
TEST_F(TextScreen, the_tall_switch_takes_row_50_and_the_last_column) {
    txt_locate(50, 80, 0, 0, 0, 3);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().height, 50);
    EXPECT_EQ(page().cursor_row, 50);
    EXPECT_EQ(page().cursor_col, 80);
}

// Row 26 is the lowest row that triggers the switch.
TEST_F(TextScreen, the_tall_switch_takes_the_first_column) {
    txt_locate(26, 1, 0, 0, 0, 3);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().height, 50);
    EXPECT_EQ(page().cursor_row, 26);
    EXPECT_EQ(page().cursor_col, 1);
}

// Row 51 is refused without switching, and the text stays. It also ends the switch: row 30 is
// refused afterwards.
TEST_F(TextScreen, row_51_is_refused_and_ends_the_tall_switch_for_good) {
    print("kept", 0);
    txt_locate(51, 1, 0, 0, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
    err_state().pending = 0;
    EXPECT_EQ(page().height, 25);
    EXPECT_EQ(row_text(1), "kept");
    txt_locate(30, 1, 0, 0, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(page().height, 25);
}

// Column 81 is checked against the old 80 columns and refused, so no switch happens.
TEST_F(TextScreen, the_tall_switch_checks_its_column_against_the_old_width) {
    txt_locate(30, 81, 0, 0, 0, 3);
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(page().height, 25);
}

// Even a width call that changes nothing ends the tall switch.
TEST_F(TextScreen, no_tall_switch_after_a_width_change) {
    txt_width(80, 25, 3);
    txt_locate(30, 1, 0, 0, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
}

// ---- txt_cls ----

TEST_F(TextScreen, cls_blanks_the_window_and_row_25_and_homes_the_cursor) {
    // Every row is filled, then the window is set to 3 to 10. cls 0 blanks the window rows and row
    // 25 but keeps rows 1-2 and 11-24, and homes the cursor to the window's top.
    for (int r = 1; r <= 25; ++r) {
        txt_locate(r, 1, 0, 0, 0, 3);
        print("text", 0);
    }
    txt_view_print(3, 10, 1);
    txt_locate(7, 7, 0, 0, 0, 3);
    txt_cls(0, 0, 0);
    EXPECT_EQ(row_text(2), "text");
    EXPECT_EQ(row_text(3), "");
    EXPECT_EQ(row_text(10), "");
    EXPECT_EQ(row_text(11), "text");
    EXPECT_EQ(row_text(24), "text");
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(page().cursor_row, 3);
    EXPECT_EQ(page().cursor_col, 1);
}

// Each case widens the window to all rows, rewrites rows 2, 5 and 25, then sets the window to 4 to
// 20. Method 0 blanks all three, method 1 none, and method 2 only row 5 inside the window. The
// cursor always goes to row 4.
TEST_F(TextScreen, cls_methods_choose_what_is_blanked) {
    struct Case {
        int method;
        bool row_2, row_5, row_25;
    } cases[] = {{0, true, true, true}, {1, false, false, false}, {2, false, true, false}};
    for (const Case& c : cases) {
        txt_view_print(0, 0, 0);
        for (int r : {2, 5, 25}) {
            txt_locate(r, 1, 0, 0, 0, 3);
            print("text", 0);
        }
        txt_view_print(4, 20, 1);
        txt_cls(c.method, 0, 1);
        EXPECT_EQ(row_text(2).empty(), c.row_2) << c.method;
        EXPECT_EQ(row_text(5).empty(), c.row_5) << c.method;
        EXPECT_EQ(row_text(25).empty(), c.row_25) << c.method;
        EXPECT_EQ(page().cursor_row, 4);
    }
}

// Foreground 17 is 16 plus 1. The fill of 4 colours the blanks as 0xC1: blink 0x80, background
// 0x40 and foreground 1. The page's background stays 0.
TEST_F(TextScreen, cls_fill_colours_only_the_blanks_and_keeps_the_blink_bit) {
    txt_color(17, 0, 0, 1);
    txt_cls(0, 4, 2);
    EXPECT_EQ(cell_load(page().cell(1, 1)), (TextCell{32, 0xC1}));
    EXPECT_EQ(cell_load(page().cell(25, 80)), (TextCell{32, 0xC1}));
    EXPECT_EQ(page().bg_colour, 0u);
}

// The cls mask bit 1 gives the method and bit 2 the fill. Method 3 and fills outside 0 to 65535
// are refused, leaving "x" and the cursor on column 2.
TEST_F(TextScreen, cls_refuses_a_bad_method_or_fill) {
    print("x", 0);
    txt_cls(3, 0, 1);
    EXPECT_EQ(err_state().pending, 5);
    err_state().pending = 0;
    txt_cls(0, 65536, 2);
    EXPECT_EQ(err_state().pending, 5);
    err_state().pending = 0;
    txt_cls(0, -1, 2);
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(row_text(1), "x");
    EXPECT_EQ(page().cursor_col, 2);
    err_state().pending = 0;
    // The ends of the range are taken.
    for (int fill : {0, 65535}) {
        txt_cls(2, fill, 3);
        EXPECT_FALSE(err_pending()) << fill;
    }
}

// After the clear the break is still owed, so "next" still lands on row 2.
TEST_F(TextScreen, cls_leaves_an_owed_line_break_owed) {
    print(std::string(80, 'x'), 0);
    txt_cls(0, 0, 0);
    EXPECT_EQ(page().pending_wrap, 1);
    print("next", 0);
    EXPECT_EQ(row_text(2), "next");
}

// ---- txt_color ----

TEST_F(TextScreen, colour_20_on_1_prints_blinking_red_on_blue) {
    // Foreground 20 is 16 plus red 4, and background 1 gives 0x10, so the attribute is
    // 0x80|0x10|0x04 = 0x94. A background of 9 is stored as 1, and the foreground stays 20 because
    // only mask bit 2 is given.
    txt_color(20, 1, 0, 3);
    print("A", 0);
    EXPECT_EQ(cell_load(page().cell(1, 1)), (TextCell{'A', 0x94}));
    txt_color(0, 9, 0, 2);
    EXPECT_EQ(page().bg_colour, 1u);
    EXPECT_EQ(page().fg_colour, 20);
}

TEST_F(TextScreen, colour_arguments_out_of_range_are_refused) {
    // The foreground runs 0 to 31 and the background 0 to 15. Mask bits 1, 2 and 4 give
    // foreground, background and border.
    const int cases[][3] = {{32, 0, 1}, {-1, 0, 1}, {0, 16, 2}, {0, -1, 2}};
    for (const auto& c : cases) {
        txt_color(c[0], c[1], 0, static_cast<unsigned>(c[2]));
        EXPECT_EQ(err_state().pending, 5) << c[0] << " " << c[1];
        EXPECT_EQ(page().fg_colour, 7);
        EXPECT_EQ(page().bg_colour, 0u);
        err_state().pending = 0;
    }
    txt_color(0, 0, 99, 4); // the border is accepted and ignored
    EXPECT_FALSE(err_pending());
    // The ends of each range are taken.
    txt_color(31, 15, 0, 3);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().fg_colour, 31);
    txt_color(0, 0, 0, 3);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().fg_colour, 0);
}

// ---- txt_view_print ----

TEST_F(TextScreen, view_print_without_rows_lets_printing_scroll_all_25_rows) {
    // With no rows the window becomes all of 1 to 25 and the cursor goes to row 1. A finish on row
    // 25 then scrolls every row: "bottom" moves to 24 and "top" is lost.
    txt_locate(25, 1, 0, 0, 0, 3);
    print("bottom", 0);
    txt_locate(1, 1, 0, 0, 0, 3);
    print("top", 0);
    txt_view_print(0, 0, 0);
    EXPECT_EQ(page().view_top, 1);
    EXPECT_EQ(page().view_bottom, 25);
    EXPECT_EQ(page().cursor_row, 1);
    txt_locate(25, 1, 0, 0, 0, 3);
    print("", 1);
    EXPECT_EQ(row_text(24), "bottom");
    EXPECT_EQ(row_text(25), "");
    EXPECT_EQ(row_text(1), "");
}

// Setting the window moves the cursor to 25,1 and clears the owed break. Scrolling that one row
// never reaches row 1.
TEST_F(TextScreen, view_print_25_25_makes_the_last_row_the_window) {
    print(std::string(80, 'x'), 0);
    txt_view_print(25, 25, 1);
    EXPECT_EQ(page().view_top, 25);
    EXPECT_EQ(page().view_bottom, 25);
    EXPECT_EQ(page().cursor_row, 25);
    EXPECT_EQ(page().cursor_col, 1);
    EXPECT_EQ(page().pending_wrap, 0);
    print("one", 1);
    print("two", 0);
    EXPECT_EQ(row_text(25), "two");
    EXPECT_EQ(row_text(1), std::string(80, 'x'));
}

TEST_F(TextScreen, view_print_refuses_rows_outside_the_screen) {
    // The cases are a top of 0, a top below the bottom, and a bottom past 25. Each is refused,
    // leaving the window's bottom at 24.
    const int cases[][2] = {{0, 5}, {6, 5}, {1, 26}};
    for (const auto& c : cases) {
        txt_view_print(c[0], c[1], 1);
        EXPECT_EQ(err_state().pending, 5) << c[0] << "-" << c[1];
        EXPECT_EQ(page().view_bottom, 24);
        err_state().pending = 0;
    }
    // Beside them, the widest window there is.
    txt_view_print(1, 25, 1);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(page().view_top, 1);
    EXPECT_EQ(page().view_bottom, 25);
}

// ---- txt_width ----

TEST_F(TextScreen, width_picks_the_font_for_the_geometry) {
    // The pairs sit at edges: 80x42 uses font 16 but 80x43 uses 14, and 41x25 uses 16 but 40x25
    // uses 17. The window's bottom is always the height minus 1.
    const int cases[][3] = {{40, 25, 17}, {80, 43, 14}, {80, 50, 8},  {40, 50, 9},
                            {80, 42, 16}, {80, 49, 14}, {41, 25, 16}, {40, 49, 15}};
    for (const auto& c : cases) {
        txt_width(c[0], c[1], 3);
        ASSERT_FALSE(err_pending());
        EXPECT_EQ(page().width, c[0]);
        EXPECT_EQ(page().height, c[1]);
        EXPECT_EQ(page().font, c[2]) << c[0] << "x" << c[1];
        EXPECT_EQ(page().view_bottom, c[1] - 1);
    }
}

// Mask 1 gives only the width, so the height stays 25. Pages are now 1024 cells (2048 bytes)
// apart, and the page is rebuilt blank with foreground 7 and the cursor home.
TEST_F(TextScreen, width_40_cuts_pages_at_2048_bytes_and_blanks_them) {
    txt_color(4, 0, 0, 1);
    print("gone", 0);
    txt_width(40, 0, 1);
    ScreenPageSet& set = screen_pages();
    EXPECT_EQ(page().height, 25);
    EXPECT_EQ(set.page_table[1]->cells, set.video_memory.get() + 1024);
    EXPECT_EQ(row_text(1), "");
    EXPECT_EQ(page().fg_colour, 7);
    EXPECT_EQ(page().cursor_col, 1);
}

// 80x60 is 4800 cells. Pages 0 to 5 end at 57,600 bytes, and a seventh would need 67,200, so pages
// 6 and 7 own blank cells of their own.
TEST_F(TextScreen, large_pages_get_memory_of_their_own) {
    txt_width(80, 60, 3);
    ScreenPageSet& set = screen_pages();
    // 9600 bytes a page: six fit in the 65 536 bytes.
    EXPECT_EQ(set.page_table[5]->cells, set.video_memory.get() + 5 * 4800);
    EXPECT_TRUE(set.page_table[6]->flags & page_owns_cells);
    EXPECT_EQ(cell_load(set.page_table[7]->cells[4799]), blank_cell);
}

// Neither call changes the 80x25 shape, so "stays" and the cursor on column 6 survive.
TEST_F(TextScreen, width_without_change_keeps_the_screen) {
    print("stays", 0);
    txt_width(80, 25, 3);
    txt_width(80, 0, 1);
    EXPECT_EQ(row_text(1), "stays");
    EXPECT_EQ(page().cursor_col, 6);
}

// A height of 0 is refused when it is given with mask 2. Without that bit, as in the 40-column
// test, 0 simply leaves the height unchanged.
TEST_F(TextScreen, width_of_zero_or_less_is_refused) {
    txt_width(0, 25, 3);
    EXPECT_EQ(err_state().pending, 5);
    err_state().pending = 0;
    txt_width(80, -1, 2);
    EXPECT_EQ(err_state().pending, 5);
    err_state().pending = 0;
    txt_width(80, 0, 2);
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(page().width, 80);
}

// 32767 columns or rows is the most a screen has; one more is refused.
TEST_F(TextScreen, width_takes_up_to_32767_columns_or_rows) {
    // Each extreme is paired with a single row or column, so one side reaches 32767 while the
    // other stays small.
    for (const auto& [columns, rows] : {std::pair{32767, 1}, std::pair{1, 32767}}) {
        txt_width(columns, rows, 3);
        EXPECT_FALSE(err_pending()) << columns << "x" << rows;
        EXPECT_EQ(page().width, columns);
        EXPECT_EQ(page().height, rows);
    }
    for (const auto& [columns, rows] : {std::pair{32768, 1}, std::pair{1, 32768}}) {
        txt_width(columns, rows, 3);
        EXPECT_EQ(err_state().pending, 5) << columns << "x" << rows;
        err_state().pending = 0;
    }
}

// ---- txt_restart_reset ----

TEST_F(TextScreen, restart_keeps_an_unchanged_screen_and_resets_the_colours) {
    // Restart keeps the same page object, its text and its cursor. It resets the colours and the
    // palette entry and turns the tall switch off.
    txt_color(12, 3, 0, 3);
    print("still here", 0);
    page().palette[2] = 0xFF123456;
    const ScreenPage* before = &page();
    txt_restart_reset();
    EXPECT_EQ(&page(), before);
    EXPECT_EQ(row_text(1), "still here");
    EXPECT_EQ(page().cursor_col, 11);
    EXPECT_EQ(page().fg_colour, 7);
    EXPECT_EQ(page().bg_colour, 0u);
    EXPECT_EQ(page().palette[2], default_palette_256[2]);
    EXPECT_EQ(screen_pages().tall_screen_allowed, 0);
}

// Restart after the tall switch returns to 80x25 with font 16.
TEST_F(TextScreen, restart_after_the_tall_switch_returns_to_80_by_25) {
    txt_locate(40, 1, 0, 0, 0, 1);
    ASSERT_EQ(page().height, 50);
    txt_restart_reset();
    EXPECT_EQ(page().height, 25);
    EXPECT_EQ(page().font, 16);
}

// Restart points writing back at page 0.
TEST_F(TextScreen, restart_writes_to_page_0_again) {
    txt_set_write_page(3);
    txt_restart_reset();
    EXPECT_EQ(txt_write_page(), screen_pages().page_table[0]);
}

// ---- page handles and copies ----

TEST_F(TextScreen, snapshot_copies_the_page_into_a_record_of_its_own) {
    // A snapshot gets a negative handle and its own cells and palette, carries the cursor, and is
    // no display page. Freeing it makes the handle resolve to nullptr.
    print("hello", 0);
    const int32_t h = txt_page_snapshot();
    ASSERT_LT(h, 0);
    ScreenPage* snap = txt_page_from_handle(h);
    ASSERT_NE(snap, nullptr);
    EXPECT_NE(snap, &page());
    EXPECT_NE(snap->cells, page().cells);
    EXPECT_NE(snap->palette, page().palette);
    EXPECT_EQ(row_text(1, snap), "hello");
    EXPECT_EQ(snap->cursor_col, 6);
    EXPECT_FALSE(snap->flags & page_is_display);
    EXPECT_EQ(snap->flags & (page_owns_cells | page_owns_palette),
              page_owns_cells | page_owns_palette);
    txt_page_free(h);
    EXPECT_FALSE(err_pending());
    EXPECT_EQ(txt_page_from_handle(h), nullptr);
}

// What the transcripts compare: UTF-8 glyphs, each row without its trailing blanks (a code 0
// is one), of the page the program writes to or of the page shown.
TEST_F(TextScreen, display_text_gives_each_row_in_utf8_without_trailing_blanks) {
    // The work page is a snapshot taken before "shown" is printed. Byte 0x82 comes out as the
    // UTF-8 é. The code 0 at column 7 is trimmed like a trailing blank, while row 2's leading code
    // 0 shows as a space; the 0x87 attribute of 'x' does not affect the text. Each of the 25 rows
    // ends in a newline.
    const int32_t work = txt_page_snapshot();
    print("shown", 1);
    txt_set_write_page(work);
    print("caf\x82 ", 0);
    cell_store(page().cell(1, 7), TextCell{0, 7});
    cell_store(page().cell(2, 1), TextCell{0, 7});
    cell_store(page().cell(2, 2), TextCell{'x', 0x87});
    DisplaySnapshot written, shown;
    ASSERT_TRUE(display_snapshot(written, SnapshotOf::write_page));
    ASSERT_TRUE(display_snapshot(shown));
    EXPECT_EQ(display_text(written), "caf\u00e9\n x\n" + std::string(23, '\n'));
    EXPECT_EQ(display_text(shown), "shown\n" + std::string(24, '\n'));
    EXPECT_EQ(display_text(DisplaySnapshot{}), "");
    txt_set_write_page(0);
    txt_page_free(work);
}

// The freed record goes back to the pool, so the next snapshot gets the same handle.
TEST_F(TextScreen, a_freed_record_is_reused) {
    const int32_t a = txt_page_snapshot();
    txt_page_free(a);
    EXPECT_EQ(txt_page_snapshot(), a);
}

// snap keeps the page as it was, and work is edited while page 0 still shows only the prompt.
// Copying work back onto the real page brings the typed text onto it.
TEST_F(TextScreen, work_page_round_trip_as_line_input_does_it) {
    print("prompt? ", 0);
    const int32_t real = txt_write_page_handle();
    const int32_t snap = txt_page_snapshot();
    const int32_t work = txt_page_snapshot();
    txt_page_copy(snap, work);
    txt_set_write_page(work);
    print("typed", 0);
    EXPECT_EQ(row_text(1, screen_pages().page_table[0]), "prompt?");
    txt_set_write_page(real);
    txt_page_copy(work, real);
    EXPECT_EQ(row_text(1), "prompt? typed");
    txt_page_free(snap);
    txt_page_free(work);
    EXPECT_FALSE(err_pending());
}

// Freeing a page in use as both write and source page hands both roles back to the display page.
TEST_F(TextScreen, freeing_the_write_page_hands_writing_back_to_the_display_page) {
    const int32_t h = txt_page_snapshot();
    txt_set_write_page(h);
    txt_set_source_page(h);
    txt_page_free(h);
    EXPECT_EQ(txt_write_page(), txt_display_page());
    EXPECT_EQ(txt_source_page_handle(), txt_display_page_handle());
}

// Freeing a page number or a display page is error 5. Freeing twice or an unknown handle is 258,
// as is pointing writing or reading at a stale handle. Copying with a stale handle is 5. The write
// page is still the display page at the end.
TEST_F(TextScreen, page_free_and_copy_errors) {
    const int32_t h = txt_page_snapshot();
    txt_page_free(h);
    struct Case {
        const char* what;
        void (*op)(int32_t);
        int32_t arg;
        ErrorCode error;
    } cases[] = {
        {"free a page number", txt_page_free, 0, 5},
        {"free a display page", txt_page_free, txt_display_page_handle(), 5},
        {"free twice", txt_page_free, h, 258},
        {"free an unknown handle", txt_page_free, -999999, 258},
        {"copy from a stale handle", [](int32_t a) { txt_page_copy(a, 0); }, h, 5},
        {"copy to a stale handle", [](int32_t a) { txt_page_copy(0, a); }, h, 5},
        {"write to a stale handle", txt_set_write_page, h, 258},
        {"read from a stale handle", txt_set_source_page, h, 258},
    };
    for (const Case& c : cases) {
        c.op(c.arg);
        EXPECT_EQ(err_state().pending, c.error) << c.what;
        err_state().pending = 0;
    }
    EXPECT_EQ(txt_write_page(), txt_display_page());
}

// After the width change page 0 is 40x25 and the snapshot 80x25, so the copy is refused and row 1
// stays blank. The snapshot can still be freed.
TEST_F(TextScreen, copy_between_pages_of_different_shapes_is_refused) {
    print("old", 0);
    const int32_t h = txt_page_snapshot();
    txt_width(40, 25, 1);
    txt_page_copy(h, 0);
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(row_text(1), "");
    err_state().pending = 0;
    txt_page_copy(0, 0); // the same page: nothing to do
    EXPECT_FALSE(err_pending());
    txt_page_free(h); // snapshots outlive a re-creation of the screen
    EXPECT_FALSE(err_pending());
}

// Page 9 is beyond the eight pages cut at start-up, yet writing there creates it with page 0's
// shape and its shared palette. Text on it leaves page 0 blank, and a width change discards it.
TEST_F(TextScreen, a_new_page_number_gets_a_page_like_page_0) {
    txt_set_write_page(9);
    ASSERT_FALSE(err_pending());
    ScreenPage* p = txt_write_page();
    ScreenPage* first = screen_pages().page_table[0];
    EXPECT_NE(p, first);
    EXPECT_EQ(p->width, 80);
    EXPECT_EQ(p->height, 25);
    EXPECT_EQ(p->palette, first->palette);
    EXPECT_TRUE(p->flags & page_is_display);
    print("on nine", 0);
    EXPECT_EQ(row_text(1, first), "");
    txt_width(40, 25, 1); // releases page 9 with the rest (and page 0's shared palette once)
    EXPECT_EQ(txt_page_from_handle(9), nullptr);
}

// Page numbers run 0 to 1023; a handle at or past the end of the table or of the record pool
// names no page.
TEST_F(TextScreen, page_numbers_and_handles_at_their_ends) {
    // Handle 0 is page 0. The first number past the table and the first handle past the pool
    // resolve to nothing, but writing to that number or to 1023 creates the page. 1024 is refused.
    EXPECT_EQ(txt_page_from_handle(0), screen_pages().page_table[0]);
    const size_t pages = screen_pages().page_table.size();
    EXPECT_EQ(txt_page_from_handle(static_cast<int32_t>(pages)), nullptr);
    EXPECT_EQ(
        txt_page_from_handle(
            -static_cast<int32_t>(screen_pages().pool.size() * ScreenPageSet::pool_block) - 1),
        nullptr);
    txt_set_write_page(static_cast<int32_t>(pages));
    EXPECT_FALSE(err_pending());
    txt_set_write_page(1023);
    EXPECT_FALSE(err_pending());
    EXPECT_NE(txt_page_from_handle(1023), nullptr);
    txt_set_write_page(1024);
    EXPECT_EQ(err_state().pending, 5);
}

// With error 6 pending, none of cls, locate, color, view_print, width or restart changes anything.
// Snapshot returns -1, and the error stays 6.
TEST_F(TextScreen, nothing_happens_while_an_error_is_pending) {
    print("x", 0);
    err_state().pending = 6;
    txt_cls(0, 0, 0);
    txt_locate(5, 5, 0, 0, 0, 3);
    txt_color(1, 1, 0, 3);
    txt_view_print(2, 3, 1);
    txt_width(40, 25, 3);
    txt_restart_reset();
    EXPECT_EQ(txt_page_snapshot(), -1);
    EXPECT_EQ(row_text(1), "x");
    EXPECT_EQ(page().cursor_col, 2);
    EXPECT_EQ(page().fg_colour, 7);
    EXPECT_EQ(page().view_bottom, 24);
    EXPECT_EQ(page().width, 80);
    EXPECT_EQ(err_state().pending, 6);
}

// ---- the composer_hold handshake ----

TEST_F(TextScreen, recreating_pages_waits_for_the_composer_to_answer) {
    // With workers running, the rebuild sets composer_hold to 1 and sleeps 0 ms in a loop until it
    // reads 2. The fake sleep answers on the third wait, and the hold is 0 again afterwards.
    process_flags().workers_running = 1;
    int waits = 0;
    vp.on_sleep = [&](int ms) {
        EXPECT_EQ(ms, 0);
        EXPECT_EQ(process_flags().composer_hold, 1);
        if (++waits == 3) process_flags().composer_hold = 2;
    };
    txt_width(40, 25, 1);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(process_flags().composer_hold, 0);
    EXPECT_EQ(page().width, 40);
}

TEST_F(TextScreen, no_hold_before_the_workers_run_or_without_display) {
    // Any sleep fails the test. There is no wait while workers are off, and none with workers
    // running once display_switch is 0.
    vp.on_sleep = [](int) { FAIL() << "waited for a composer"; };
    txt_width(40, 25, 1);
    process_flags().workers_running = 1;
    process_flags().display_switch = 0;
    txt_width(80, 25, 1);
    EXPECT_EQ(page().width, 80);
    EXPECT_EQ(process_flags().composer_hold, 0);
}

// A stop during the wait throws ThreadParked after setting bit 1 of threads_finished and clearing
// the hold. The screen keeps its width and text.
TEST_F(TextScreen, a_stop_request_while_waiting_for_the_composer_parks_the_program) {
    process_flags().workers_running = 1;
    print("kept", 0);
    vp.on_sleep = [](int) { process_flags().stop = 1; };
    EXPECT_THROW(txt_width(40, 25, 1), ThreadParked);
    EXPECT_EQ(process_flags().threads_finished & 1, 1u);
    EXPECT_EQ(process_flags().composer_hold, 0);
    EXPECT_EQ(page().width, 80);
    EXPECT_EQ(row_text(1), "kept");
}

// The real composer on its own thread while the program thread prints and rebuilds the
// screen: every rebuild is answered, and the next frame is drawn from the new pages (run under
// ThreadSanitizer, which sees any read of pages being rebuilt).
TEST_F(TextScreen, the_composer_answers_every_rebuild_and_draws_the_new_pages) {
    // The composer starts from a reset state. The host thread loops as composer: it draws, records
    // the height of the newest frame, and marks the older frames superseded.
    compose_reset();
    compose_init();
    process_flags().workers_running = 1;
    // A rebuild the composer never answers fails the test instead of hanging it.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto timed_out = [&] { return std::chrono::steady_clock::now() > limit; };
    vp.on_sleep = [&](int) {
        if (timed_out()) process_flags().stop = 1;
    };
    std::atomic<bool> done{false};
    std::atomic<int32_t> shown_height{0};
    std::thread host([&] {
        FrameRing& ring = frame_ring();
        while (!done.load()) {
            compose_frame();
            const int32_t last = ring.last_frame.load(std::memory_order_acquire);
            if (last != 0) {
                shown_height.store(ring.slot(last).frame_height);
                // Stands in for the presentation, so that the ring never fills.
                frame_ring_mark_superseded(ring, ring.oldest_frame.load(), last);
            }
            std::this_thread::yield();
        }
    });
    // The destructor runs on any exit, including a failed ASSERT's early return, so the host
    // thread is stopped and joined before the std::thread object is destroyed.
    struct Join {
        std::atomic<bool>& done;
        std::thread& t;
        ~Join() {
            done = true;
            t.join();
            compose_reset();
        }
    } join{done, host};

    // Each round waits for the first frame to be drawn before changing anything.
    int32_t before = 0;
    while (before == 0 && !timed_out())
        before = shown_height.load();
    ASSERT_NE(before, 0) << "no first frame";
    // The heights alternate: 43 in even rounds, 25 in odd ones, and the first frame is 25. Each
    // rebuild therefore changes the height, so a new frame of the new pages can be told from the
    // old one.
    for (int round = 0; round < 20; ++round) {
        print("some text that scrolls and wraps across the rows of the screen", 1);
        // The rebuild returns only after the composer answered, which leaves composer_hold at 0.
        txt_width(round % 2 ? 80 : 40, round % 2 ? 25 : 43, 3);
        ASSERT_EQ(process_flags().composer_hold, 0) << "round " << round;
        ASSERT_EQ(page().height, round % 2 ? 25 : 43);
        while (shown_height.load() == before && !timed_out())
            std::this_thread::yield();
        ASSERT_NE(shown_height.load(), before)
            << "round " << round << ": no frame of the new pages";
        before = shown_height.load();
    }
}
