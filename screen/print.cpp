// txt_print and its helpers (put a cell, new line with scrolling, control codes), the print-list
// operations txt_fit, txt_next_zone, txt_tab and txt_spc, and the function-key row.
#include "screen/print.h"

#include "base/platform.h"
#include "errors/errors.h"
#include "screen/text_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Print zones are 14 columns wide. txt_next_zone stops at columns 1, 15, 29 and so on, but only
// while a whole zone still fits before the right edge.
constexpr int zone_width = 14;

// Writes at the cursor with the page's current colours and never moves the cursor. A cursor
// outside 1..height or 1..width writes nothing.
void put_cell(ScreenPage* p, uint8_t code) {
    const int row = p->cursor_row, col = p->cursor_col;
    if (row < 1 || row > p->height || col < 1 || col > p->width) return;
    cell_store(p->cell(row, col), TextCell{code, text_attribute(p->fg_colour, p->bg_colour)});
}

// Moves to column 1 of the next row. From the bottom of the view window it scrolls only rows
// view_top..view_bottom up by one, and rows outside the window stay as they are.
void newline(ScreenPage* p) {
    p->cursor_col = 1;
    const int row = p->cursor_row + 1;
    if (row <= p->view_bottom) {
        p->cursor_row = static_cast<int16_t>(row);
        return;
    }
    // Rows are copied top down, so each row is read before it is overwritten. With a view of
    // 1..25, row 2 goes to row 1 and row 25 goes to row 24.
    for (int r = p->view_top; r < p->view_bottom; ++r) {
        for (int c = 1; c <= p->width; ++c)
            cell_store(p->cell(r, c), cell_load(p->cell(r + 1, c)));
    }
    const TextCell blank{32, text_attribute(p->fg_colour, p->bg_colour)};
    for (int c = 1; c <= p->width; ++c)
        cell_store(p->cell(p->view_bottom, c), blank);
    // A cursor that was below the window is also pulled back to the window's bottom row here.
    p->cursor_row = p->view_bottom;
}

// One printable byte: store it, advance, and wrap past the last column. The last byte of a
// text printed without finish leaves the line break owed instead.
void print_glyph(ScreenPage* p, uint8_t code, bool last, bool finish, bool& wrapped) {
    put_cell(p, code);
    p->cursor_col = static_cast<int16_t>(p->cursor_col + 1);
    if (p->cursor_col <= p->width) return;
    // Suppose the width is 80 and the text's last byte lands in column 80 without finish. The
    // cursor then stays at 80 with pending_wrap set, and the next print_bytes with text takes that
    // line break first.
    if (finish || !last) {
        newline(p);
        wrapped = true;
    } else {
        p->cursor_col = static_cast<int16_t>(p->width);
        p->pending_wrap = 1;
    }
}

// Performs a control code; false when code is not one (it then prints its glyph).
bool control_code(ScreenPage* p, uint8_t code, bool last, bool finish, bool& wrapped) {
    const int row = p->cursor_row, col = p->cursor_col;
    switch (code) {
    case 7: // bell: a pause, no sound
        host_sleep(250);
        return true;
    case 9: // tab: spaces up to the column after the next multiple of 8
        for (;;) {
            // before is the column the space lands in, and the loop ends after filling a multiple
            // of 8. From column 3, spaces fill columns 3..8 and the cursor ends at 9.
            const int before = p->cursor_col;
            wrapped = false;
            print_glyph(p, ' ', last, finish, wrapped);
            // An owed line break ends the tab: on a width that is no multiple of 8 the
            // column would otherwise never move again.
            if (p->pending_wrap || before % 8 == 0) break;
        }
        return true;
    case 10: // line feed
    case 13: // carriage return
        newline(p);
        return true;
    case 11: // home
        p->cursor_col = 1;
        p->cursor_row = p->view_top;
        return true;
    case 12: // form feed
        txt_cls(0, 0, 0);
        return true;
    case 28: // cursor right
        // At the last column the cursor goes to column 1 of the next row without scrolling. It
        // stays put only at the last column of the window's bottom row.
        if (row < p->view_bottom || col < p->width) {
            if (col + 1 > p->width) {
                p->cursor_col = 1;
                p->cursor_row = static_cast<int16_t>(row + 1);
            } else {
                p->cursor_col = static_cast<int16_t>(col + 1);
            }
        }
        return true;
    case 29: // cursor left
        // At column 1 the cursor goes to the last column of the row above. At column 1 of the
        // window's top row it does not move.
        if ((row != p->view_top && row <= p->view_bottom) || col != 1) {
            if (col - 1 < 1) {
                p->cursor_col = static_cast<int16_t>(p->width);
                p->cursor_row = static_cast<int16_t>(row - 1);
            } else {
                p->cursor_col = static_cast<int16_t>(col - 1);
            }
        }
        return true;
    case 30: // cursor up
        // Up and down move only inside the view window and never scroll.
        if (p->view_top < row && row <= p->view_bottom)
            p->cursor_row = static_cast<int16_t>(row - 1);
        return true;
    case 31: // cursor down
        if (p->view_top <= row && row < p->view_bottom)
            p->cursor_row = static_cast<int16_t>(row + 1);
        return true;
    default: return false;
    }
}

void print_bytes(const uint8_t* text, int32_t len, int finish) {
    ScreenPage* p = txt_write_page();
    // An owed line break is paid before any text. An empty print with finish only clears the flag,
    // so the finishing newline below makes exactly one break. An empty print without finish leaves
    // the break owed.
    if (p->pending_wrap) {
        if (len > 0) {
            p->pending_wrap = 0;
            newline(p);
        } else if (finish) {
            p->pending_wrap = 0;
        }
    }
    const bool interpret = screen_pages().control_codes != 0;
    bool wrapped = false;
    for (int32_t i = 0; i < len; ++i) {
        const uint8_t c = text[i];
        const bool last = i == len - 1;
        wrapped = false;
        if (interpret && control_code(p, c, last, finish != 0, wrapped)) continue;
        print_glyph(p, c, last, finish != 0, wrapped);
    }
    // wrapped is reset for every byte, so it reports only whether the last byte wrapped. With
    // width 80 and 80 glyphs printed with finish from column 1, the 80th glyph wraps and no second
    // newline follows.
    if (finish && !wrapped) newline(p);
}

const uint8_t space = ' ';

// A temporary holding an optional carriage return and then spaces.
RtString* spaces_item(bool carriage_return, int count) {
    // The length is count plus one for the carriage return. Every caller here passes a count of at
    // least 0.
    RtString* s = rts_new(count + (carriage_return ? 1 : 0), 1);
    uint8_t* d = s->data;
    if (carriage_return) *d++ = 13;
    std::memset(d, ' ', static_cast<size_t>(count));
    return s;
}

// txt_tab and txt_spc raise an error for any argument outside the signed 16-bit range and return
// an empty temporary.
bool in_16_bits(int32_t n) {
    return n >= -32768 && n <= 32767;
}

// Replacements for control codes shown in function-key labels.
uint8_t label_glyph(uint8_t c) {
    switch (c) {
    case 7: return 14;
    case 8: return 254;
    case 9: return 26;
    case 10: return 60;
    case 11: return 127;
    case 12: return 22;
    case 13: return 27;
    case 28: return 16;
    case 29: return 17;
    case 30: return 24;
    case 31: return 25;
    default: return c;
    }
}

// Draws the function-key row straight into the cells of page 0's last row: printing 80 spaces
// through txt_print would owe a line break and scroll.
void draw_keybar(const ScreenPageSet& set) {
    // Draws on page 0 whatever page is being written, and first blanks the whole row with the
    // page's colours. Hiding the row therefore needs only that first step.
    ScreenPage* p = set.page_table[0];
    const int width = p->width;
    const int row = p->height;
    const uint8_t attr = text_attribute(p->fg_colour, p->bg_colour);
    // The label colours are one of two fixed pairs, picked by whether the page background is 0.
    const uint8_t reverse = p->bg_colour == 0 ? text_attribute(0, 7) : text_attribute(7, 0);
    for (int c = 1; c <= width; ++c)
        cell_store(p->cell(row, c), TextCell{32, attr});
    if (!set.keybar_shown) return;

    // With width 80, 80/12 is 6, so slots are 8 columns wide and end is 80. Key 11 would start at
    // column 81, so keys 11 and 12 are skipped. Width 96 gives 12 slots of 8, and width 6 gives a
    // single slot of 6.
    int slot = width / 12, end = slot * 12;
    if (slot <= 7) {
        slot = 8;
        end = (width / 8) * 8;
    }
    if (width < 8) slot = end = width;
    for (int key = 1; key <= 12; ++key) {
        const int first = (key - 1) * slot + 1, last = key * slot;
        if (first >= end) break;
        int col = first;
        // Clips to the key's slot and the row but still advances col, so the fill loop below ends.
        auto put = [&](uint8_t code, uint8_t a) {
            if (col <= last && col <= width) cell_store(p->cell(row, col), TextCell{code, a});
            ++col;
        };
        char digits[4];
        std::snprintf(digits, sizeof digits, "%d", key);
        for (const char* d = digits; *d; ++d)
            put(static_cast<uint8_t>(*d), attr);
        const std::string& label = set.keybar_labels[key - 1];
        // A key without a label shows only its number, and the rest of its slot stays blank.
        if (label.empty()) continue;
        for (char ch : label)
            put(label_glyph(static_cast<uint8_t>(ch)), reverse);
        while (col <= last)
            put(' ', reverse);
    }
}

} // namespace

// Leaves the cursor and any owed line break untouched.
void txt_put_char(uint8_t code) {
    if (err_pending()) return;
    put_cell(txt_write_page(), code);
}

void txt_newline() {
    if (err_pending()) return;
    newline(txt_write_page());
}

void txt_print(RtString* text, int finish) {
    if (err_pending()) return;
    // A null text prints as empty, so a print with finish still ends the line.
    if (text) {
        print_bytes(text->data, text->len, finish);
    } else {
        print_bytes(nullptr, 0, finish);
    }
}

void txt_control_codes(int on) {
    screen_pages().control_codes = on ? 1 : 0;
}

void txt_fit(RtString* text) {
    if (err_pending()) return;
    ScreenPage* p = txt_write_page();
    if (p->pending_wrap || p->cursor_col == 1) return;
    const int32_t len = text ? text->len : 0;
    // Breaks the line before an item that would run past the last column. At width 80, column 75
    // and length 7, the check is 75+7-1 = 81 > 80. The 64-bit sum keeps a huge length from
    // overflowing.
    if (static_cast<int64_t>(p->cursor_col) + len - 1 > p->width) newline(p);
}

void txt_next_zone() {
    if (err_pending()) return;
    ScreenPage* p = txt_write_page();
    // An owed line break counts as the move to the next zone. newline does not clear the flag, so
    // it is cleared here.
    if (p->pending_wrap) {
        newline(p);
        p->pending_wrap = 0;
        return;
    }
    // At least one space is printed. At width 80, zones begin at 1, 15, 29, 43 and 57, because 71
    // > 67. From column 60 the spaces therefore run to column 80.
    print_bytes(&space, 1, 0);
    for (;;) {
        const int col = p->cursor_col;
        if (col == 1) return;
        if ((col - 1) % zone_width == 0 && col <= p->width - (zone_width - 1)) return;
        if (col >= p->width) return;
        print_bytes(&space, 1, 0);
    }
}

RtString* txt_tab(int32_t n) {
    if (err_pending()) return rts_new(0, 1);
    if (!in_16_bits(n)) {
        err_raise(7);
        return rts_new(0, 1);
    }
    const ScreenPage* p = txt_write_page();
    const int width = p->width, col = p->cursor_col;
    // n is folded into 1..width, so TAB(85) at width 80 gives 5 and TAB(0) gives 1. A target left
    // of the cursor gives a carriage return and n-1 spaces; otherwise it gives n-col spaces.
    if (n > width) n %= width;
    if (n <= 0) n = 1;
    if (n < col) return spaces_item(true, n - 1);
    return spaces_item(false, n - col);
}

RtString* txt_spc(int32_t n) {
    if (err_pending()) return rts_new(0, 1);
    if (!in_16_bits(n)) {
        err_raise(7);
        return rts_new(0, 1);
    }
    const ScreenPage* p = txt_write_page();
    const int width = p->width;
    if (n < 0) n = 0;
    // left counts the columns from the cursor to the right edge. At width 80 and column 75, left
    // is 6, and SPC(10) gives a carriage return and 4 spaces.
    const int left = width - p->cursor_col + 1;
    n %= width;
    if (left < n) return spaces_item(true, n - left);
    return spaces_item(false, n);
}

void txt_keybar_show() {
    if (err_pending()) return;
    screen_pages().keybar_shown = 1;
    txt_keybar_refresh();
}

void txt_keybar_hide() {
    if (err_pending()) return;
    screen_pages().keybar_shown = 0;
    txt_keybar_refresh();
}

void txt_keybar_refresh() {
    if (err_pending()) return;
    ScreenPageSet& set = screen_pages();
    // A forced redraw draws only while the row is shown and leaves keybar_drawn as it is.
    // Otherwise the row is drawn, or blanked, only when the shown state differs from what was last
    // drawn.
    if (set.keybar_redraw) {
        set.keybar_redraw = 0;
        if (!set.keybar_shown) return;
    } else {
        if (set.keybar_shown == set.keybar_drawn) return;
        set.keybar_drawn = set.keybar_shown;
    }
    draw_keybar(set);
}
