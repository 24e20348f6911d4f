// SPDX-License-Identifier: GPL-3.0-or-later
// txt_print and its helpers (put a cell, new line with scrolling, control codes) and the
// print-list operations txt_fit, txt_next_zone, txt_tab and txt_spc.
#include "screen/text_print.h"

#include "base/platform.h"
#include "errors/errors.h"
#include "screen/text_screen.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int zone_width = 14;

void put_cell(ScreenPage* p, uint8_t code) {
    const int row = p->cursor_row, col = p->cursor_col;
    if (row < 1 || row > p->height || col < 1 || col > p->width) return;
    cell_store(p->cell(row, col), TextCell{code, text_attribute(p->fg_colour, p->bg_colour)});
}

void newline(ScreenPage* p) {
    p->cursor_col = 1;
    const int row = p->cursor_row + 1;
    if (row <= p->view_bottom) {
        p->cursor_row = static_cast<int16_t>(row);
        return;
    }
    for (int r = p->view_top; r < p->view_bottom; ++r) {
        for (int c = 1; c <= p->width; ++c)
            cell_store(p->cell(r, c), cell_load(p->cell(r + 1, c)));
    }
    if (p == screen_pages().display_page) txt_count_scroll(p->view_top, p->view_bottom);
    const TextCell blank{32, text_attribute(p->fg_colour, p->bg_colour)};
    for (int c = 1; c <= p->width; ++c)
        cell_store(p->cell(p->view_bottom, c), blank);
    p->cursor_row = p->view_bottom;
}

// One printable byte: store it, advance, and wrap past the last column. The last byte of a
// text printed without finish leaves the line break owed instead.
void print_glyph(ScreenPage* p, uint8_t code, bool last, bool finish, bool& wrapped) {
    put_cell(p, code);
    p->cursor_col = static_cast<int16_t>(p->cursor_col + 1);
    if (p->cursor_col <= p->width) return;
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
    if (finish && !wrapped) newline(p);
}

const uint8_t space = ' ';

// A temporary holding an optional carriage return and then spaces.
RtString* spaces_item(bool carriage_return, int count) {
    RtString* s = rts_new(count + (carriage_return ? 1 : 0), 1);
    uint8_t* d = s->data;
    if (carriage_return) *d++ = 13;
    std::memset(d, ' ', static_cast<size_t>(count));
    return s;
}

bool in_16_bits(int32_t n) {
    return n >= -32768 && n <= 32767;
}

} // namespace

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
    if (static_cast<int64_t>(p->cursor_col) + len - 1 > p->width) newline(p);
}

void txt_next_zone() {
    if (err_pending()) return;
    ScreenPage* p = txt_write_page();
    if (p->pending_wrap) {
        newline(p);
        p->pending_wrap = 0;
        return;
    }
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
        err_raise(error_out_of_memory);
        return rts_new(0, 1);
    }
    const ScreenPage* p = txt_write_page();
    const int width = p->width, col = p->cursor_col;
    if (n > width) n %= width;
    if (n <= 0) n = 1;
    if (n < col) return spaces_item(true, n - 1);
    return spaces_item(false, n - col);
}

RtString* txt_spc(int32_t n) {
    if (err_pending()) return rts_new(0, 1);
    if (!in_16_bits(n)) {
        err_raise(error_out_of_memory);
        return rts_new(0, 1);
    }
    const ScreenPage* p = txt_write_page();
    const int width = p->width;
    if (n < 0) n = 0;
    const int left = width - p->cursor_col + 1;
    n %= width;
    if (left < n) return spaces_item(true, n - left);
    return spaces_item(false, n);
}
