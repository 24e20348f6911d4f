// SPDX-License-Identifier: GPL-3.0-or-later
// The function-key row: drawn straight into the cells of page 0's last row, part of the page
// code because creating and clearing the screen redraw it.
#include "screen/text_screen.h"

#include "errors/errors.h"

#include <cstdio>
#include <string>

namespace {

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
    ScreenPage* p = set.page_table[0];
    const int width = p->width;
    const int row = p->height;
    const uint8_t attr = text_attribute(p->fg_colour, p->bg_colour);
    const uint8_t reverse = p->bg_colour == 0 ? text_attribute(0, 7) : text_attribute(7, 0);
    for (int c = 1; c <= width; ++c)
        cell_store(p->cell(row, c), TextCell{32, attr});
    if (!set.keybar_shown) return;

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
        auto put = [&](uint8_t code, uint8_t a) {
            if (col <= last && col <= width) cell_store(p->cell(row, col), TextCell{code, a});
            ++col;
        };
        char digits[4];
        std::snprintf(digits, sizeof digits, "%d", key);
        for (const char* d = digits; *d; ++d)
            put(static_cast<uint8_t>(*d), attr);
        const std::string& label = set.keybar_labels[key - 1];
        if (label.empty()) continue;
        for (char ch : label)
            put(label_glyph(static_cast<uint8_t>(ch)), reverse);
        while (col <= last)
            put(' ', reverse);
    }
}

} // namespace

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
    if (set.keybar_redraw) {
        set.keybar_redraw = 0;
        if (!set.keybar_shown) return;
    } else {
        if (set.keybar_shown == set.keybar_drawn) return;
        set.keybar_drawn = set.keybar_shown;
    }
    draw_keybar(set);
}
