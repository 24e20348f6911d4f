// SPDX-License-Identifier: GPL-3.0-or-later
// What a front end reads of the screen, whatever it draws with: the display snapshot (cells,
// cursor, blink phase) for a front end that draws cells, and the newest composed frame for one
// that draws pixels. The page set and the frame ring behind them stay the core's own.
#pragma once

#include "screen/text_cell.h"

#include <cstdint>
#include <string>
#include <vector>

struct DisplaySnapshot {
    // The page's size in cells.
    int width = 0, height = 0;
    // Font 16, 14 or 8 (17, 15 and 9 twice as wide).
    int32_t font = 16;
    // width x height cells, row by row from the top.
    std::vector<TextCell> cells;
    // 0xAARRGGBB; a text page uses entries 0-15.
    uint32_t palette[256] = {};
    // The print position, counted from 1.
    int print_row = 1, print_col = 1;
    // The cell the text cursor shows on, counted from 0, its shape (scan lines start to stop)
    // and whether it is shown at all.
    int cursor_x = 0, cursor_y = 0;
    bool cursor_visible = false;
    int cursor_start = 0, cursor_stop = 0;
    // The blink phase, one for every front end: while on, blinking characters show only their
    // background and the cursor is drawn; while off, the reverse.
    bool blink_on = false;

    TextCell at(int x, int y) const { return cells[static_cast<size_t>(y) * width + x]; }
    // Whether the character of cell shows now (false: only its background).
    bool shows_character(TextCell cell) const { return text_cell_shows_character(cell, blink_on); }
    // Whether the cursor is drawn now.
    bool cursor_drawn() const { return cursor_visible && blink_on; }
};

// The snapshot's rows as UTF-8 text, one per line, each without its trailing blanks ("" for an
// empty snapshot): what the transcripts and the page's tests compare.
std::string display_text(const DisplaySnapshot& snapshot);

// What the shown page's cells cannot tell a front end that writes only what is new, counted
// since start: the screen's clears (a cleared screen is written whole, even rows that came back
// as they were) and its scrolling (rows that only moved up are not new).
struct DisplayChanges {
    uint32_t clears = 0;
    // The rows of the region that scrolled last (from 1; 0 before any scroll), how many times
    // that region has changed, and how many lines have scrolled.
    int scroll_top = 0, scroll_bottom = 0;
    uint32_t scroll_regions = 0, scroll_lines = 0;
};
// From any thread.
DisplayChanges display_changes();

enum class SnapshotOf {
    // What the player sees.
    display_page,
    // What the program writes to (the headless transcript).
    write_page,
};

// Fills out from the page, reusing its storage. On the host thread, or on the program thread
// between its writes (a display watch's listener): the threads that may read pages. False, with
// out unchanged, when there is no text page to show (none yet, a graphics page, output to the
// console) or while a page rebuild holds the screen.
bool display_snapshot(DisplaySnapshot& out, SnapshotOf page = SnapshotOf::display_page);

// The newest composed frame, for a front end that draws pixels: width x height pixels
// 0xAARRGGBB, row by row from the top.
struct DisplayFrame {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    // Drawn once already (display_frame_done): a front end redraws it only when it must.
    bool presented = false;
    // The pixel rows (top to bottom, inclusive) that differ from the frame taken before: every
    // row for the first frame taken or one of another size, none (bottom < top) when it is the
    // same frame again. A front end that keeps the last picture sends only these.
    int changed_top = 0, changed_bottom = -1;
    // Where it sits in the ring.
    int32_t slot = 0, oldest = 0;
};
// On the one thread that presents: takes the newest frame; false before the first. Frames older
// than it may be reused by the composer from now on; its own pixels stay valid until
// display_frame_done.
bool display_frame_take(DisplayFrame& frame);
// The frame has been drawn: it counts as presented, and its elders may go.
void display_frame_done(const DisplayFrame& frame);
// The newest frame's place in the ring (0 before the first), from any thread: a front end that
// presents on another thread than the host's tells from it whether to ask for a new picture.
int32_t display_frame_newest();
// The program is paused (the Pause key): a front end keeps showing what it showed.
bool display_paused();
