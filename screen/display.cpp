// SPDX-License-Identifier: GPL-3.0-or-later
// The display snapshot and the frame hand-over.
#include "screen/display.h"

#include "base/flags.h"
#include "screen/cp437.h"
#include "screen/frame_ring.h"
#include "screen/text_screen.h"

#include <algorithm>

namespace {

void read_page(const ScreenPage& page, DisplaySnapshot& v) {
    v.width = page.width;
    v.height = page.height;
    v.font = page.font;
    v.print_col = page.cursor_col.load();
    v.print_row = page.cursor_row.load();
    const CursorCell cursor =
        text_cursor_cell(v.print_col, v.print_row, page.pending_wrap.load(), v.height);
    v.cursor_x = cursor.x;
    v.cursor_y = cursor.y;
    v.cursor_visible = page.cursor_visible.load() != 0;
    v.cursor_start = page.cursor_start.load();
    v.cursor_stop = page.cursor_stop.load();
    const size_t count = static_cast<size_t>(v.width) * v.height;
    v.cells.resize(count);
    for (size_t i = 0; i < count; ++i)
        v.cells[i] = cell_load(page.cells[i]);
    for (int i = 0; i < 256; ++i)
        v.palette[i] = page.palette ? palette_load(page, i) : 0xFF000000u;
    // The composer's phase: bit 3 of the compose count.
    v.blink_on = (process_flags().frame_counter.load(std::memory_order_relaxed) & 8) != 0;
}

} // namespace

bool display_snapshot(DisplaySnapshot& out, SnapshotOf which) {
    if (which == SnapshotOf::write_page) {
        const ScreenPage* page = txt_write_page();
        if (!page || !page->cells) return false;
        read_page(*page, out);
        return true;
    }
    if (process_flags().composer_hold.load(std::memory_order_acquire) != composer_free)
        return false;
    const ScreenPage* page = txt_display_page();
    // Pixel pages and console output are drawn by other rules, not from cells.
    if (!page || !page->is_text || page->to_console || !page->cells) return false;
    read_page(*page, out);
    return true;
}

std::string display_text(const DisplaySnapshot& snapshot) {
    std::string text;
    for (int y = 0; y < snapshot.height; ++y) {
        std::string line;
        size_t kept = 0;
        for (int x = 0; x < snapshot.width; ++x) {
            const uint8_t code = snapshot.at(x, y).code;
            line += cp437_glyph(code);
            if (code != 32 && code != 0) kept = line.size();
        }
        line.resize(kept);
        text += line + "\n";
    }
    return text;
}

DisplayChanges display_changes() {
    const ScrollCount scroll = txt_scroll_count();
    DisplayChanges changes;
    changes.clears = screen_pages().clears.load(std::memory_order_relaxed);
    changes.scroll_top = scroll.top;
    changes.scroll_bottom = scroll.bottom;
    changes.scroll_regions = scroll.regions;
    changes.scroll_lines = scroll.lines;
    return changes;
}

namespace {

// The rows that changed from the frame taken before to last: the union of the changes of every
// slot after it. They are read before the slots are marked superseded, so the composer cannot
// have reused any of them yet.
void changed_since_taken(FrameRing& ring, int32_t last, DisplayFrame& frame) {
    const FrameSlot& newest = ring.slot(last);
    frame.changed_top = 0;
    frame.changed_bottom = newest.frame_height - 1;
    const int32_t before = ring.taken;
    if (before == last) {
        frame.changed_bottom = -1;
        return;
    }
    if (before == 0) return;
    const FrameSlot& taken = ring.slot(before);
    if (taken.frame_width != newest.frame_width || taken.frame_height != newest.frame_height)
        return;
    int top = newest.frame_height, bottom = -1;
    int steps = 0;
    for (int32_t n = before; n != last; ++steps) {
        n = frame_ring_next(n);
        if (steps >= frame_ring_size) return;
        const FrameSlot& s = ring.slot(n);
        top = std::min(top, static_cast<int>(s.changed_top));
        bottom = std::max(bottom, static_cast<int>(s.changed_bottom));
    }
    frame.changed_top = top;
    frame.changed_bottom = bottom;
}

} // namespace

bool display_frame_take(DisplayFrame& frame) {
    FrameRing& ring = frame_ring();
    // Read once: everything below works on the same newest frame.
    const int32_t last = ring.last_frame.load(std::memory_order_acquire);
    const int32_t oldest = ring.oldest_frame.load(std::memory_order_acquire);
    if (oldest == 0 || last == 0) return false;
    changed_since_taken(ring, last, frame);
    ring.taken = last;
    frame_ring_mark_superseded(ring, oldest, last);
    const FrameSlot& slot = ring.slot(last);
    frame.pixels = slot.pixels;
    frame.width = slot.frame_width;
    frame.height = slot.frame_height;
    frame.presented = slot.presented.load(std::memory_order_relaxed) != 0;
    frame.slot = last;
    frame.oldest = oldest;
    return true;
}

void display_frame_done(const DisplayFrame& frame) {
    FrameRing& ring = frame_ring();
    ring.slot(frame.slot).presented.store(1, std::memory_order_relaxed);
    // The composer may have published a newer frame meanwhile; this one's elders may go too.
    frame_ring_mark_superseded(ring, frame.oldest, frame.slot);
}

int32_t display_frame_newest() {
    return frame_ring().last_frame.load(std::memory_order_acquire);
}

bool display_paused() {
    return (process_flags().pause.load(std::memory_order_relaxed) & 1) != 0;
}
