// SPDX-License-Identifier: GPL-3.0-or-later
// The text screen's pages: the record pool, creation of the screen (under the composer_hold
// handshake), the positioning and colour operations, the geometry and the page handles that
// line input uses to redraw its line.
#include "screen/text_screen.h"

#include "base/flags.h"
#include "base/platform.h"
#include "base/program_thread.h"
#include "errors/errors.h"
#include "screen/palettes.h"

#include <algorithm>
#include <new>

namespace {

// The one screen state shared by every function here. write_page, source_page and display_page
// point at records held in page_table or the pool.
ScreenPageSet pages;

// Cells are two bytes, so video memory holds 32 768 cells.
constexpr int video_cells = ScreenPageSet::video_memory_bytes / 2;
// Page numbers 0-7 are the pages txt_screen_create makes afresh each time.
constexpr int text_page_count = 8;
// Page numbers above this are refused: each page number used gets a page of its own.
constexpr int32_t max_page_number = 1023;
// Geometry limits that keep every row and column inside the 16-bit page fields.
constexpr int max_columns = 32767;
constexpr int max_rows = 32767;

// ---- the record pool ----

// Record numbers count from 1, so a handle (its negative) is never 0.
ScreenPage* record(int32_t number) {
    // Numbers below 1 name no record, so record(0) (handle 0) gives nullptr.
    if (number < 1) return nullptr;
    const size_t index = static_cast<size_t>(number - 1);
    // For example, number 4097 has index 4096, which is block 1, slot 0.
    const size_t block = index / ScreenPageSet::pool_block;
    if (block >= pages.pool.size()) return nullptr;
    return &pages.pool[block][index % ScreenPageSet::pool_block];
}

// Finds the record's block by comparing its address with each block's range. A pointer in no block
// (nullptr included) gives 0, and so handle 0.
int32_t record_number(const ScreenPage* p) {
    for (size_t b = 0; b < pages.pool.size(); ++b) {
        const ScreenPage* first = pages.pool[b].get();
        if (p >= first && p < first + ScreenPageSet::pool_block) {
            return static_cast<int32_t>(b * ScreenPageSet::pool_block + (p - first) + 1);
        }
    }
    return 0;
}

// The lowest free record, growing the pool by a block when all are taken; a pool that cannot
// grow is a critical error.
ScreenPage* record_alloc() {
    // First fit: the scan starts at block 0, slot 0, so released records are reused lowest first.
    for (auto& block : pages.pool) {
        for (int i = 0; i < ScreenPageSet::pool_block; ++i) {
            if (!block[i].in_use) {
                block[i].in_use = 1;
                return &block[i];
            }
        }
    }
    auto* block = new (std::nothrow) ScreenPage[ScreenPageSet::pool_block];
    if (!block) err_out_of_memory(critical_page_storage);
    pages.pool.emplace_back(block);
    // A new block's entries start out not in use, and only the first is taken.
    block[0].in_use = 1;
    return &block[0];
}

// Releases the memory the record owns and returns it to the pool.
void record_release(ScreenPage* p) {
    // Only memory flagged as owned is freed. Cells cut from video memory and a palette shared with
    // page 0 are left alone.
    if (p->flags & page_owns_cells) delete[] p->cells;
    if (p->flags & page_owns_palette) delete[] p->palette;
    *p = ScreenPage{};
}

TextCell* cells_alloc(size_t count) {
    // TextCell's default is the blank cell.
    return new (std::nothrow) TextCell[count];
}

// Zero-filled, then entries 0-15 get the default text colours; entries 16-255 stay 0.
uint32_t* text_palette_alloc() {
    auto* palette = new (std::nothrow) uint32_t[256]();
    if (palette) std::copy(default_palette_256, default_palette_256 + 16, palette);
    return palette;
}

// A fresh text page of the given geometry over the given cell memory and palette.
void page_init(ScreenPage* p, int columns, int rows, int font) {
    p->is_text = 1;
    p->width = static_cast<uint16_t>(columns);
    p->height = static_cast<uint16_t>(rows);
    p->cell_bytes = 2;
    p->cell_bits = 16;
    p->colour_mask = 65535;
    p->mode = 0;
    p->fg_colour = 7;
    p->draw_colour = 7;
    p->bg_colour = 0;
    p->print_mode = 3;
    p->cursor_visible = 0;
    p->cursor_start = 4;
    p->cursor_stop = 4;
    p->transparent_colour = -1;
    p->font = font;
    p->cursor_col = 1;
    p->cursor_row = 1;
    p->view_top = 1;
    // The last row stays outside the print window. On 25 rows the window is 1-24, and a one-row
    // screen still gets a window of row 1.
    p->view_bottom = static_cast<int16_t>(std::max(rows - 1, 1));
    p->pending_wrap = 0;
    // OR-ed in, so ownership bits the caller set before page_init survive.
    p->flags |= page_is_display;
}

// The page of a page number, made on first use with page 0's geometry and palette; error 5 for
// a number beyond the limit.
ScreenPage* page_by_number(int32_t number) {
    // Only numbers from 0 are passed in here (resolve sends negatives elsewhere), so the limit is
    // the only check.
    if (number > max_page_number) {
        err_raise(error_illegal_function_call);
        return nullptr;
    }
    if (static_cast<size_t>(number) >= pages.page_table.size()) {
        // Growing fills the gap with empty slots. For example, page 20 on a table of 8 makes 21
        // entries, with slots 8-19 still empty.
        pages.page_table.resize(number + 1, nullptr);
    }
    ScreenPage*& slot = pages.page_table[number];
    if (slot) return slot;
    // Page 0 must exist: it supplies the geometry, font and palette.
    const ScreenPage* first = pages.page_table[0];
    TextCell* cells = cells_alloc(static_cast<size_t>(first->width) * first->height);
    if (!cells) err_out_of_memory(critical_image_storage);
    ScreenPage* p = record_alloc();
    p->cells = cells;
    // The palette is shared and not owned, so releasing this page leaves page 0's palette intact.
    p->palette = first->palette;
    p->flags = page_owns_cells;
    page_init(p, first->width, first->height, first->font);
    slot = p;
    return slot;
}

// A page named by number or handle; a handle that names no record in use raises bad_handle.
ScreenPage* resolve(int32_t id, ErrorCode bad_handle) {
    if (id >= 0) return page_by_number(id);
    ScreenPage* p = record(-id);
    if (!p || !p->in_use) {
        err_raise(bad_handle);
        return nullptr;
    }
    return p;
}

// ---- the composer_hold handshake ----

// Asks the composer to stand still and waits for its answer. A stop request while waiting
// parks the program thread (the composer may be gone already).
bool composer_hold_take() {
    // When composition is off or the workers are not running, nothing is asked and there is
    // nothing to give back.
    if (process_flags().display_switch.load(std::memory_order_relaxed) == display_compose_never ||
        !process_flags().workers_running.load(std::memory_order_relaxed)) {
        return false;
    }
    // Release/acquire so that the composer's last reads of the old pages come before the
    // rebuild, and the rebuild before its next reads.
    process_flags().composer_hold.store(composer_hold_asked, std::memory_order_release);
    while (process_flags().composer_hold.load(std::memory_order_acquire) != composer_hold_granted) {
        if (process_flags().stop.load(std::memory_order_relaxed)) {
            // The hold is set free before stopping so the composer is not left waiting on a
            // rebuild that will not come.
            process_flags().composer_hold.store(composer_free, std::memory_order_release);
            program_thread_stop();
        }
        host_sleep(0);
    }
    return true;
}

void composer_hold_give(bool taken) {
    // Only a caller whose take succeeded releases the hold.
    if (taken) process_flags().composer_hold.store(composer_free, std::memory_order_release);
}

// ---- geometry ----

int font_for(int columns, int rows) {
    // For example, 80x25 gives 16, 40x25 gives 17, 80x43 gives 14 and 80x50 gives 8.
    const int font = rows <= 42 ? 16 : rows <= 49 ? 14 : 8;
    return columns <= 40 ? font + 1 : font;
}

// The geometry change of txt_width once its arguments are known to be valid.
void change_geometry(int columns, int rows, unsigned given) {
    const ScreenPage* p = pages.write_page;
    // Bit 1 means columns were given, bit 2 rows; anything missing keeps its current value.
    // Nothing is recreated when nothing changes, so WIDTH 80 on an 80x25 screen keeps every page.
    if (!(given & 1)) columns = p->width;
    if (!(given & 2)) rows = p->height;
    const int font = font_for(columns, rows);
    if (columns != p->width || rows != p->height || font != p->font) {
        txt_screen_create(columns, rows, font);
    }
}

// Rows 26-50 asked for before any geometry change: become 80x50 keeping rows 1-25.
bool tall_screen_switch(int row, int col, unsigned given) {
    // Cleared first, so the switch is tried at most once, even when it fails.
    pages.tall_screen_allowed = 0;
    const ScreenPage* p = pages.write_page;
    if (row > 50 || ((given & 2) && (col < 1 || col > p->width))) {
        err_raise(error_illegal_function_call);
        return false;
    }
    constexpr int kept = 2000; // 4000 bytes: rows 1-25 at 80 columns
    // At 80x25 page 0 starts at video cell 0, so the first 2000 cells are its rows 1-25.
    // txt_screen_create blanks all of video memory, which is why they are saved and put back. At
    // 80x50 the stride is 4000 cells, so page 0 again starts at 0.
    TextCell saved[kept];
    for (int i = 0; i < kept; ++i)
        saved[i] = cell_load(pages.video_memory[i]);
    // New pages start at colours 7 and 0, so the current colours are carried across.
    const int32_t fg = p->fg_colour;
    const uint32_t bg = p->bg_colour;
    change_geometry(80, 50, 3);
    for (int i = 0; i < kept; ++i)
        cell_store(pages.video_memory[i], saved[i]);
    pages.write_page->fg_colour = fg;
    pages.write_page->bg_colour = bg;
    return true;
}

void fill_rows(ScreenPage* p, int first, int last, TextCell blank) {
    for (int r = first; r <= last; ++r) {
        for (int c = 1; c <= p->width; ++c)
            cell_store(p->cell(r, c), blank);
    }
}

} // namespace

// Owned cells and palettes are freed here; the blocks themselves go with their unique_ptrs
// afterwards.
ScreenPageSet::~ScreenPageSet() {
    for (auto& block : pool) {
        for (int i = 0; i < pool_block; ++i) {
            if (block[i].in_use) record_release(&block[i]);
        }
    }
}

ScreenPageSet& screen_pages() {
    return pages;
}

ScreenPage* txt_write_page() {
    return pages.write_page;
}
ScreenPage* txt_display_page() {
    return pages.display_page;
}

ScreenPage* txt_page_from_handle(int32_t handle) {
    // Unlike page_by_number, a number with no page yet gives nullptr rather than creating one.
    if (handle >= 0) {
        if (static_cast<size_t>(handle) >= pages.page_table.size()) return nullptr;
        return pages.page_table[handle];
    }
    ScreenPage* p = record(-handle);
    return p && p->in_use ? p : nullptr;
}

void txt_screen_init() {
    for (auto& block : pages.pool) {
        for (int i = 0; i < ScreenPageSet::pool_block; ++i) {
            if (block[i].in_use) record_release(&block[i]);
        }
    }
    pages.pool.clear();
    pages.page_table.clear();
    pages.write_page = pages.source_page = pages.display_page = nullptr;
    pages.keybar_shown = pages.keybar_drawn = pages.keybar_redraw = 0;
    for (auto& label : pages.keybar_labels)
        label.clear();
    pages.control_codes = 1;
    // Video memory is allocated once and kept across inits. txt_screen_create blanks it.
    if (!pages.video_memory) {
        pages.video_memory.reset(new (std::nothrow) TextCell[video_cells]);
        if (!pages.video_memory) err_out_of_memory(critical_image_storage);
    }
    txt_screen_create(80, 25, 16);
    // Set only after creation, so the 80x50 switch stays possible until the first geometry change.
    pages.tall_screen_allowed = 1;
}

void txt_screen_create(int columns, int rows, int font) {
    const size_t page_cells = static_cast<size_t>(columns) * rows;
    // 80x25 pages are spaced 2048 cells apart and 40x25 pages 1024; other sizes are packed at
    // their own size. For example, 80x60 (4800 cells) fits 32768/4800 = 6 pages, so pages 6-7 get
    // cells of their own.
    const size_t stride = columns == 80 && rows == 25   ? 2048
                          : columns == 40 && rows == 25 ? 1024
                                                        : page_cells; // in cells
    const size_t fitting = std::min<size_t>(text_page_count, video_cells / stride);

    // The hold is taken before any record is released so the composer never reads freed pages.
    const bool held = composer_hold_take();
    for (ScreenPage*& p : pages.page_table) {
        if (p) record_release(p);
        p = nullptr;
    }
    // Page numbers above 7 made on demand disappear. Snapshots are not in the table and survive.
    pages.page_table.assign(text_page_count, nullptr);
    for (int n = 0; n < text_page_count; ++n) {
        ScreenPage* p = record_alloc();
        if (static_cast<size_t>(n) < fitting) {
            p->cells = pages.video_memory.get() + n * stride;
        } else {
            p->cells = cells_alloc(page_cells);
            if (!p->cells) err_out_of_memory(critical_image_storage);
            p->flags |= page_owns_cells;
        }
        p->palette = text_palette_alloc();
        if (!p->palette) err_out_of_memory(critical_image_storage);
        p->flags |= page_owns_palette;
        page_init(p, columns, rows, font);
        pages.page_table[n] = p;
    }
    // This blanks every page cut from video memory. Pages with their own cells start blank from
    // cells_alloc.
    std::fill(pages.video_memory.get(), pages.video_memory.get() + video_cells, blank_cell);
    pages.write_page = pages.source_page = pages.display_page = pages.page_table[0];
    pages.clears.fetch_add(1, std::memory_order_relaxed);
    composer_hold_give(held);

    // Done after the hold is given back.
    pages.keybar_redraw = 1;
    txt_keybar_refresh();
}

// One word, written by the program thread alone and read whole by any other: the region's rows
// (8 bits each), its changes (16 bits) and the lines (32 bits).
ScrollCount txt_scroll_count() {
    const uint64_t v = pages.scrolling.load(std::memory_order_relaxed);
    // Layout: bits 56-63 top row, 48-55 bottom row, 32-47 region changes, 0-31 lines. The store
    // masks each part, so rows above 255 and region counts above 65535 wrap.
    return {static_cast<int>(v >> 56), static_cast<int>((v >> 48) & 0xFF),
            static_cast<uint32_t>((v >> 32) & 0xFFFF), static_cast<uint32_t>(v)};
}

void txt_count_scroll(int top, int bottom) {
    ScrollCount s = txt_scroll_count();
    // For example, two scrolls of rows 1-24 add 2 to lines but only 1 to regions; a later scroll
    // of rows 1-10 adds 1 more to regions.
    if (s.top != top || s.bottom != bottom) {
        s.top = top;
        s.bottom = bottom;
        ++s.regions;
    }
    ++s.lines;
    pages.scrolling.store((static_cast<uint64_t>(s.top & 0xFF) << 56) |
                              (static_cast<uint64_t>(s.bottom & 0xFF) << 48) |
                              (static_cast<uint64_t>(s.regions & 0xFFFF) << 32) | s.lines,
                          std::memory_order_relaxed);
}

void txt_cls(int method, int fill, unsigned given) {
    if (err_pending()) return;
    ScreenPage* p = pages.write_page;
    uint32_t colour = p->bg_colour;
    if (given & 2) {
        // Fill is checked against the page's colour mask, but only fill & 7 colours the blank
        // cells.
        if (fill < 0 || static_cast<uint32_t>(fill) > p->colour_mask) {
            err_raise(error_illegal_function_call);
            return;
        }
        colour = static_cast<uint32_t>(fill);
    }
    if ((given & 1) && (method < 0 || method > 2)) {
        err_raise(error_illegal_function_call);
        return;
    }
    // Only clearing the shown page counts as a clear for the front end.
    if (p == pages.display_page) pages.clears.fetch_add(1, std::memory_order_relaxed);
    // An owed line break stays owed: the next non-empty print starts one row lower.
    p->cursor_row = p->view_top;
    p->cursor_col = 1;
    const TextCell blank{32, text_attribute(p->fg_colour, colour & 7)};
    // With no method given, it clears the print window plus the last row: rows 1-24 and 25 on a
    // default 80x25 screen. Method 0 clears every row. Method 2 clears only the window and skips
    // the key-row redraw. Method 1 only homes the cursor.
    const int how = (given & 1) ? method : -1;
    switch (how) {
    case -1:
        fill_rows(p, p->view_top, p->view_bottom, blank);
        fill_rows(p, p->height, p->height, blank);
        break;
    case 0: fill_rows(p, 1, p->height, blank); break;
    case 1: return; // concerns pixel viewports only
    case 2: fill_rows(p, p->view_top, p->view_bottom, blank); return;
    }
    pages.keybar_redraw = 1;
    txt_keybar_refresh();
}

void txt_locate(int row, int col, int cursor, int start, int stop, unsigned given) {
    if (err_pending()) return;
    ScreenPage* p = pages.write_page;
    if (given & 1) {
        if (row < p->view_top) {
            err_raise(error_illegal_function_call);
            return;
        }
        // Below the window, only the last row is accepted directly; rows 26-50 may trigger the
        // one-time 80x50 switch.
        if (row > p->view_bottom && row != p->height) {
            if (!pages.tall_screen_allowed || !tall_screen_switch(row, col, given)) {
                // tall_screen_switch may already have raised an error; this avoids raising a
                // second one.
                if (!err_pending()) err_raise(error_illegal_function_call);
                return;
            }
            // The switch made new records, so p is fetched again.
            p = pages.write_page;
        }
    }
    // Every argument is checked before anything changes, so one bad value leaves the page as it
    // was.
    if (((given & 2) && (col < 1 || col > p->width)) ||
        ((given & 4) && cursor != 0 && cursor != 1) || ((given & 8) && (start < 0 || start > 31)) ||
        ((given & 16) && (stop < 0 || stop > 31))) {
        err_raise(error_illegal_function_call);
        return;
    }
    if (given & 1) {
        p->cursor_row = static_cast<int16_t>(row);
        p->pending_wrap = 0;
    }
    if (given & 2) {
        p->cursor_col = static_cast<int16_t>(col);
        p->pending_wrap = 0;
    }
    // With no row or column given, an owed line break becomes 2, and the cursor shows at the start
    // of the next row.
    if (!(given & 3) && p->pending_wrap) p->pending_wrap = 2;
    if (given & 4) p->cursor_visible = cursor ? 1 : 0;
    if (given & 8) p->cursor_start = static_cast<uint8_t>(start);
    if (given & 16) p->cursor_stop = static_cast<uint8_t>(stop);
    // Bits 4, 8 and 16 are the cursor arguments. Set on a display page, the cursor's visibility
    // and shape are copied to every other page in the table.
    if ((given & 28) && (p->flags & page_is_display)) {
        for (ScreenPage* d : pages.page_table) {
            if (!d || d == p) continue;
            d->cursor_visible = p->cursor_visible.load();
            d->cursor_start = p->cursor_start.load();
            d->cursor_stop = p->cursor_stop.load();
        }
    }
}

void txt_color(int fg, int bg, int /*border: accepted, no effect*/, unsigned given) {
    if (err_pending()) return;
    if (((given & 1) && (fg < 0 || fg > 31)) || ((given & 2) && (bg < 0 || bg > 15))) {
        err_raise(error_illegal_function_call);
        return;
    }
    ScreenPage* p = pages.write_page;
    if (given & 1) p->fg_colour = fg;
    // The background is accepted up to 15 but kept as bg & 7, so 9 becomes 1.
    if (given & 2) p->bg_colour = static_cast<uint32_t>(bg & 7);
}

void txt_view_print(int top, int bottom, unsigned given) {
    if (err_pending()) return;
    ScreenPage* p = pages.write_page;
    if (given) {
        if (top < 1 || top > bottom || bottom > p->height) {
            err_raise(error_illegal_function_call);
            return;
        }
    } else {
        top = 1;
        bottom = p->height;
    }
    p->view_top = static_cast<int16_t>(top);
    p->view_bottom = static_cast<int16_t>(bottom);
    p->cursor_row = static_cast<int16_t>(top);
    p->cursor_col = 1;
    p->pending_wrap = 0;
}

void txt_width(int columns, int rows, unsigned given) {
    if (err_pending()) return;
    if (((given & 1) && (columns <= 0 || columns > max_columns)) ||
        ((given & 2) && (rows <= 0 || rows > max_rows))) {
        err_raise(error_illegal_function_call);
        return;
    }
    // Reached only once the arguments are valid; any accepted WIDTH ends the chance of the 80x50
    // switch.
    pages.tall_screen_allowed = 0;
    change_geometry(columns, rows, given);
}

void txt_restart_reset() {
    if (err_pending()) return;
    pages.tall_screen_allowed = 0;
    // change_geometry reads write_page, so write_page is set to page 0 first.
    pages.write_page = pages.source_page = pages.page_table[0];
    // When the screen is already 80x25 with font 16, the pages are kept and only the palette and
    // colours are reset below.
    change_geometry(80, 25, 3);
    ScreenPage* p = pages.write_page;
    // Written only where it differs: the composer reads the palette at the same time.
    for (int i = 0; i < 16; ++i) {
        if (palette_load(*p, i) != default_palette_256[i]) {
            relaxed_store(p->palette[i], default_palette_256[i]);
        }
    }
    p->bg_colour = 0;
    p->fg_colour = 7;
}

int32_t txt_page_snapshot() {
    if (err_pending()) return -1;
    const ScreenPage* from = pages.write_page;
    TextCell* cells = cells_alloc(from->cell_count());
    auto* palette = new (std::nothrow) uint32_t[256];
    // Allocation failure returns -1 without raising an error.
    if (!cells || !palette) {
        delete[] cells;
        delete[] palette;
        return -1;
    }
    for (int i = 0; i < from->cell_count(); ++i)
        cells[i] = cell_load(from->cells[i]);
    for (int i = 0; i < 256; ++i)
        palette[i] = palette_load(*from, i);
    ScreenPage* p = record_alloc();
    *p = *from;
    p->mem_lock = nullptr;
    p->mem_lock_id = 0;
    p->in_use = 1;
    p->cells = cells;
    p->palette = palette;
    // The snapshot owns both its copies and is not a display page, so txt_page_free can release
    // it.
    p->flags = (from->flags | page_owns_cells | page_owns_palette) & ~page_is_display;
    // For example, right after txt_screen_init (records 1-8 hold pages 0-7), the first snapshot
    // gets record 9 and handle -9.
    return -record_number(p);
}

void txt_page_free(int32_t handle) {
    if (err_pending()) return;
    // Page numbers cannot be freed; only handles can.
    if (handle >= 0) {
        err_raise(error_illegal_function_call);
        return;
    }
    ScreenPage* p = record(-handle);
    if (!p || !p->in_use) {
        err_raise(error_invalid_handle);
        return;
    }
    // Every page created by the screen or on first use carries page_is_display, so only snapshots
    // get past this check.
    if (p->flags & page_is_display) {
        err_raise(error_illegal_function_call);
        return;
    }
    // Write and source fall back to the shown page so neither is left pointing at the freed
    // record.
    if (pages.write_page == p) pages.write_page = pages.display_page;
    if (pages.source_page == p) pages.source_page = pages.display_page;
    record_release(p);
}

void txt_page_copy(int32_t from, int32_t to) {
    if (err_pending()) return;
    // Naming a page number here can create that page.
    const ScreenPage* src = resolve(from, error_illegal_function_call);
    if (!src) return;
    ScreenPage* dst = resolve(to, error_illegal_function_call);
    // Copying a page onto itself does nothing.
    if (!dst || dst == src) return;
    const bool same_shape = src->cell_bytes == dst->cell_bytes && src->height == dst->height &&
                            src->width == dst->width &&
                            (src->cell_bytes != 1 || dst->colour_mask >= src->colour_mask);
    if (!same_shape) {
        err_raise(error_illegal_function_call);
        return;
    }
    for (int i = 0; i < src->cell_count(); ++i)
        cell_store(dst->cells[i], cell_load(src->cells[i]));
}

void txt_set_write_page(int32_t page) {
    if (err_pending()) return;
    // A bad handle raises error_invalid_handle; a page number above 1023 raises error 5 from
    // page_by_number.
    if (ScreenPage* p = resolve(page, error_invalid_handle)) pages.write_page = p;
}

void txt_set_source_page(int32_t page) {
    if (err_pending()) return;
    if (ScreenPage* p = resolve(page, error_invalid_handle)) pages.source_page = p;
}

int32_t txt_write_page_handle() {
    // Page-table pages have handles too; after start-up, page 0 is record 1, so its handle is -1.
    return -record_number(pages.write_page);
}
int32_t txt_source_page_handle() {
    return -record_number(pages.source_page);
}
int32_t txt_display_page_handle() {
    return -record_number(pages.display_page);
}
