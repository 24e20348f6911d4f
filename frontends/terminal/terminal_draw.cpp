// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the screen: the newest frame from present() onto the terminal, only the cells that
// changed, with the box and the cursor on top.
#include "frontends/terminal/terminal_front_end.h"

#include "screen/cp437.h"

#include <curses.h>

#include <algorithm>
#include <cstring>

void TerminalFrontEnd::draw() {
    follow_resize();
    if (!take_frame()) return;
    if (redraw_all_) {
        clearok(curscr, TRUE);
        erase();
        shown_ = TerminalFrame{};
    }
    if (too_small()) {
        draw_too_small();
        return;
    }
    const TerminalFrame& f = pending_;
    const int rows = std::min(f.height, LINES), columns = std::min(f.width, COLS);
    const int top = first_row_shown(rows);
    if (top != top_) {
        top_ = top;
        shown_ = TerminalFrame{};
    }
    draw_cells(rows, columns);
    shown_ = f;
    redraw_all_ = false;
    BoxHandOff::Box box;
    box_shown_ = box_.showing(&box);
    if (box_shown_) draw_box(box);
    place_cursor(rows, columns);
    refresh();
}

// A terminal one row short of the screen (80x24, the usual default) shows all rows but the last,
// and all but the first while the last matters: while the cursor is there, or it holds text
// (the last row is blank on nearly every screen; it holds text mostly for a closing question).
int TerminalFrontEnd::first_row_shown(int rows) const {
    const TerminalFrame& f = pending_;
    if (rows >= f.height) return 0;
    const int last = f.height - 1;
    if (f.cursor_y == last) return f.height - rows;
    for (int x = 0; x < f.width; ++x) {
        const TextCell cell = f.cells[static_cast<size_t>(last) * f.width + x];
        if ((cell.code != 0 && cell.code != ' ') || (cell.attr & 0x70) != 0) return f.height - rows;
    }
    return 0;
}

// Whether there is anything to draw; the newest frame becomes the pending one.
bool TerminalFrontEnd::take_frame() {
    const bool box_open = box_.showing();
    std::lock_guard<std::mutex> hold(frame_lock_);
    if (!frame_new_ && !redraw_all_ && box_open == box_shown_) return false;
    if (frame_new_) {
        frame_new_ = false;
        // Kept aside so that present() never waits for the terminal.
        pending_ = latest_;
    }
    return true;
}

void TerminalFrontEnd::draw_too_small() {
    erase();
    const char* line1 = "Please make the terminal at least";
    const char* line2 = "80 columns wide and 24 rows high.";
    const int y = std::max(0, LINES / 2 - 1);
    for (int i = 0; i < 2; ++i) {
        const char* line = i == 0 ? line1 : line2;
        const int x = std::max(0, (COLS - static_cast<int>(std::strlen(line))) / 2);
        mvaddnstr(y + i, x, line, COLS);
    }
    curs_set(0);
    refresh();
    shown_ = TerminalFrame{};
    redraw_all_ = false;
    box_shown_ = false;
}

void TerminalFrontEnd::draw_cells(int rows, int columns) {
    const TerminalFrame& f = pending_;
    const bool same_shape = shown_.width == f.width && shown_.height == f.height;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const size_t i = static_cast<size_t>(y + top_) * f.width + x;
            const TextCell cell = f.cells[i];
            const bool hidden = !text_cell_shows_character(cell, f.blink_hidden);
            if (same_shape && !box_shown_ && shown_.cells[i] == cell &&
                !(text_cell_blinks(cell) && shown_.blink_hidden != f.blink_hidden))
                continue;
            const TerminalColour c = terminal_colour(cell.attr, colours_);
            attr_t a = A_NORMAL;
            if (c.bold) a |= A_BOLD;
            if (c.reverse) a |= A_REVERSE;
            wchar_t text[2] = {L' ', 0};
            if (!hidden && utf8_) {
                text[0] = terminal_char(cell.code);
            } else if (!hidden) {
                text[0] = static_cast<wchar_t>(cp437_ascii(cell.code));
                if (cell.code != 0 && (cell.code < ' ' || cell.code > '~'))
                    ascii_shown_.store(true, std::memory_order_relaxed);
            }
            cchar_t cc;
            setcchar(&cc, text, a, static_cast<short>(c.pair), nullptr);
            mvadd_wch(y, x, &cc);
        }
    }
}

void TerminalFrontEnd::place_cursor(int rows, int columns) {
    const TerminalFrame& f = pending_;
    const int y = f.cursor_y - top_;
    if (!box_shown_ && f.cursor_x >= 0 && f.cursor_x < columns && y >= 0 && y < rows) {
        curs_set(1);
        move(y, f.cursor_x);
    } else {
        curs_set(0);
    }
}
