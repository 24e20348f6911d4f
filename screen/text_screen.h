// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen's memory: cells, pages, the set of pages and the operations that do not print
// (clear, locate, colour, print window, geometry, restart, page handles and copies), and the
// function-key row that creating and clearing the screen redraw.
//
// Threads: the program thread alone writes pages. The composer (host thread) reads the display
// page's cells, palette and cursor fields without a lock, so those are touched through relaxed
// atomics (cell_load / cell_store, palette_load, RelaxedField); every other field changes only
// while the composer_hold handshake keeps the composer away.
#pragma once

#include "base/portable.h"

#include "screen/text_cell.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The attribute of a cell written with foreground fg (0-31, 16-31 blinking) and background bg.
inline uint8_t text_attribute(int32_t fg, uint32_t bg) {
    return static_cast<uint8_t>(bg * 16 + (fg & 16 ? text_attr_blink : 0) + (fg & 15));
}

// A page field the composer reads while the program thread writes it: reads and writes are
// relaxed atomics, and the record stays copyable.
template <class T> class RelaxedField {
  public:
    constexpr RelaxedField(T v = T{}) : v_(v) {}
    RelaxedField(const RelaxedField& o) : v_(o.load()) {}
    RelaxedField& operator=(const RelaxedField& o) {
        store(o.load());
        return *this;
    }
    RelaxedField& operator=(T v) {
        store(v);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return v_.load(std::memory_order_relaxed); }
    void store(T v) { v_.store(v, std::memory_order_relaxed); }

  private:
    std::atomic<T> v_;
};

// Bits of ScreenPage::flags.
enum : uint32_t {
    page_owns_palette = 1,
    page_is_display = 2,
    page_owns_cells = 4,
};

struct ScreenPage {
    void* mem_lock = nullptr; // memory-block facility's reference
    uint64_t mem_lock_id = 0;
    uint8_t in_use = 0;
    uint8_t is_text = 0;
    uint8_t to_console = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t cell_bytes = 0;
    uint8_t cell_bits = 0;
    uint32_t colour_mask = 0;
    uint16_t mode = 0;
    int32_t fg_colour = 0;
    uint32_t bg_colour = 0;
    int32_t draw_colour = 0;
    int32_t font = 0;
    int16_t view_top = 0;
    int16_t view_bottom = 0;
    RelaxedField<int16_t> cursor_col = 0;
    RelaxedField<int16_t> cursor_row = 0;
    RelaxedField<uint8_t> cursor_visible = 0;
    RelaxedField<uint8_t> cursor_start = 0;
    RelaxedField<uint8_t> cursor_stop = 0;
    TextCell* cells = nullptr;
    uint32_t flags = 0;
    uint32_t* palette = nullptr; // 256 entries 0xAARRGGBB; text uses 0-15
    int32_t transparent_colour = 0;
    uint8_t no_blend = 0;
    // 0 none; 1 the last print filled the last column and the line break is owed; 2 as 1, and
    // a positioning call without row and column has been made since.
    RelaxedField<uint8_t> pending_wrap = 0;
    uint8_t print_mode = 0;

    TextCell& cell(int row, int col) { return cells[(row - 1) * width + (col - 1)]; }
    int cell_count() const { return width * height; }
};

// The cell the text cursor shows on, counted from 0: the print position, or the start of the
// next row while a line break is owed after a positioning call (not on the last row). The
// window's composer and the terminal place it alike.
struct CursorCell {
    int x, y;
};
inline CursorCell text_cursor_cell(int cursor_col, int cursor_row, int pending_wrap, int height) {
    if (pending_wrap == 2 && cursor_row < height) return {0, cursor_row};
    return {cursor_col - 1, cursor_row - 1};
}

inline uint32_t palette_load(const ScreenPage& p, int index) {
    return relaxed_load(p.palette[index]);
}

// The screen as a whole. Page records come from a pool of blocks of 4096 that never move, so a
// ScreenPage* stays valid while its record is in use.
struct ScreenPageSet {
    static constexpr int video_memory_bytes = 65536;
    static constexpr int pool_block = 4096;

    // 65 536 bytes from which the text pages are cut.
    std::unique_ptr<TextCell[]> video_memory;
    // Page number -> record; at least 8 entries once the screen exists.
    std::vector<ScreenPage*> page_table;
    std::vector<std::unique_ptr<ScreenPage[]>> pool;
    ScreenPage* write_page = nullptr;
    ScreenPage* source_page = nullptr;
    ScreenPage* display_page = nullptr;
    uint8_t keybar_shown = 0;
    uint8_t keybar_drawn = 0;
    uint8_t keybar_redraw = 0;
    // Labels of the function keys 1-12 on the function-key row (empty: no label).
    std::string keybar_labels[12];
    uint8_t tall_screen_allowed = 0;
    // 1: printing interprets control codes (bell, tab, line feed, ...); 0: every code prints.
    uint8_t control_codes = 1;
    // For a front end that writes only what is new: the shown page's clears (a cleared screen
    // is written whole, even rows that came back as they were) and its scrolling (rows that
    // only moved up are not new), counted since start. See txt_scroll_count.
    std::atomic<uint32_t> clears{0};
    std::atomic<uint64_t> scrolling{0};

    ScreenPageSet() = default;
    ScreenPageSet(const ScreenPageSet&) = delete;
    ScreenPageSet& operator=(const ScreenPageSet&) = delete;
    // Releases the cells and palettes the records own.
    ~ScreenPageSet();
};

ScreenPageSet& screen_pages();

// Fresh state for start-up and tests: releases everything and creates 80x25 with font 16.
void txt_screen_init();

// Creates the text screen anew: pages 0-7 blank, page 0 written, read and shown. Takes the
// composer_hold while the worker threads run. Out of memory is a critical error.
void txt_screen_create(int columns, int rows, int font);

// Optional arguments come with a bit set of those given; bad values raise error 5 and change
// nothing. All do nothing while an error is pending.
void txt_cls(int method, int fill, unsigned given);
void txt_locate(int row, int col, int cursor, int start, int stop, unsigned given);
void txt_color(int fg, int bg, int border, unsigned given);
void txt_view_print(int top, int bottom, unsigned given);
void txt_width(int columns, int rows, unsigned given);
void txt_restart_reset();

// Pages are named by page number (0 or more, created on first use) or by handle (the negative
// of a pool record number).
int32_t txt_page_snapshot();
void txt_page_free(int32_t handle);
void txt_page_copy(int32_t from, int32_t to);
void txt_set_write_page(int32_t page);
void txt_set_source_page(int32_t page);
int32_t txt_write_page_handle();
int32_t txt_source_page_handle();
int32_t txt_display_page_handle();

ScreenPage* txt_write_page();
ScreenPage* txt_display_page();
// The record a handle or existing page number names, or nullptr; raises nothing.
ScreenPage* txt_page_from_handle(int32_t handle);

// How the shown page has scrolled: the rows of the region that scrolled last (from 1; 0 before
// any scroll), how many times that region has changed, and how many lines have scrolled.
struct ScrollCount {
    int top = 0, bottom = 0;
    uint32_t regions = 0, lines = 0;
};
ScrollCount txt_scroll_count();
// Called by printing when the shown page scrolls one line within rows top..bottom.
void txt_count_scroll(int top, int bottom);

// The function-key row on the last screen row of page 0 (keybar.cpp).
void txt_keybar_show();
void txt_keybar_hide();
// Redraws the row when it was switched or a redraw was forced (keybar_redraw).
void txt_keybar_refresh();
