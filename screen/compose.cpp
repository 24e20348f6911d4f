// SPDX-License-Identifier: GPL-3.0-or-later
// Frame composition, on the host thread.
//
// compose_frame: answer_hold -> compose_text_page:
//   free_superseded -> (ring full? skip) -> display_snapshot -> detect_changes -> take_slot ->
//   copy the previous frame -> draw_changed_cells -> remember_frame -> publish.
//
// The program thread keeps printing while this runs; cells, palette and cursor fields are read
// through the page's relaxed atomics. A cell that changes after it was read differs from the
// shadow afterwards and is drawn by the next frame.
#include "screen/compose.h"

#include "screen/display.h"

#include "base/flags.h"
#include "base/platform.h"
#include "screen/font_8x16.h"
#include "screen/font_8x8.h"
#include "screen/text_screen.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The built-in fonts as one byte of pixel bits per glyph row, leftmost pixel in bit 7.
struct GlyphRows {
    uint8_t tall[256][16];
    uint8_t small[256][8];
    bool ready = false;
};
GlyphRows glyphs;

// How a font number draws: its glyph rows and the cell size in pixels.
struct FontShape {
    const uint8_t* rows; // glyph 0's first drawn row
    int rows_per_glyph;  // stride between glyphs in rows
    int glyph_width, glyph_height;
};

// Fonts 16, 14 and 8, and 17, 15 and 9 drawn twice as wide. Loadable fonts (32 and above) are
// not drawn by this composer: they fall back to the 8x16 glyphs.
FontShape font_shape(int32_t font) {
    const bool wide = font == 17 || font == 15 || font == 9;
    const int w = wide ? 16 : 8;
    switch (font) {
    case 14:
    case 15: return {&glyphs.tall[0][1], 16, w, 14};
    case 8:
    case 9: return {&glyphs.small[0][0], 8, w, 8};
    default: return {&glyphs.tall[0][0], 16, w, 16};
    }
}

struct ComposeState {
    // The cells as last drawn; shadow_bytes starts at a size that matches no page.
    std::vector<TextCell> shadow_cells;
    size_t shadow_bytes = static_cast<size_t>(-1);
    uint32_t shadow_palette[256] = {};
    bool frame_valid = false;
    bool blink_phase = false;
    bool cursor_phase = false;
    int cursor_x = -1, cursor_y = -1;
    // Also remembered for the last frame: a different frame size or font draws everything
    // anew, and a cursor shown, hidden or reshaped redraws its cell at once.
    int frame_width = 0, frame_height = 0;
    int32_t font = 0;
    bool cursor_visible = false;
    int cursor_start = -1, cursor_stop = -1;
    // What this call reads of the display page.
    DisplaySnapshot view;
};
ComposeState state;

// A page rebuild waiting is answered: the composer stands still.
void answer_hold() {
    int32_t asked = composer_hold_asked;
    process_flags().composer_hold.compare_exchange_strong(asked, composer_hold_granted,
                                                          std::memory_order_acq_rel);
}

bool among_four_most_recent(int32_t n, int32_t last) {
    for (int i = 0; i < 4; ++i, last = frame_ring_prev(last))
        if (n == last) return true;
    return false;
}

// Releases the pixels of superseded slots from the oldest up, never one of the four most
// recent (the presentation may still be drawing the newest). Returns the new oldest slot.
int32_t free_superseded(FrameRing& ring, int32_t oldest, int32_t last) {
    if (oldest == 0) return 0;
    while (!among_four_most_recent(oldest, last) &&
           ring.slot(oldest).superseded.load(std::memory_order_acquire)) {
        frame_pixels_free(ring.slot(oldest));
        oldest = frame_ring_next(oldest);
    }
    return oldest;
}

void draw_glyph(uint32_t* frame, int frame_width, int x, int y, const FontShape& f, uint8_t code,
                uint32_t fg, uint32_t bg) {
    const uint8_t* rows = f.rows + static_cast<size_t>(code) * f.rows_per_glyph;
    const bool wide = f.glyph_width == 16;
    for (int r = 0; r < f.glyph_height; ++r) {
        uint32_t* p = frame + static_cast<size_t>(y + r) * frame_width + x;
        const unsigned bits = rows[r];
        for (int i = 0; i < 8; ++i) {
            const uint32_t colour = (bits & (0x80u >> i)) ? fg : bg;
            if (wide) {
                p[2 * i] = colour;
                p[2 * i + 1] = colour;
            } else {
                p[i] = colour;
            }
        }
    }
}

void draw_cursor(uint32_t* frame, int frame_width, int x, int y, const FontShape& f, int start,
                 int stop, uint32_t colour) {
    const CursorLines lines = compose_cursor_lines(start, stop, f.glyph_height);
    for (int r = lines.first; r <= lines.last; ++r) {
        uint32_t* p = frame + static_cast<size_t>(y + r) * frame_width + x;
        std::fill(p, p + f.glyph_width, colour);
    }
}

// What changed since the last frame, and where the cursor is shown now.
struct FrameChanges {
    bool phase; // the blink and cursor phase of this frame
    bool blink_changed, cursor_phase_changed;
    int cursor_x, cursor_y;
    bool cursor_moved, cursor_look_changed;
    bool any; // anything at all to draw
};

// Marks the shadow unusable when the cell count, frame size, font or palette changed, so that
// the whole frame is drawn anew; then compares the phase, the cursor and the cells.
FrameChanges detect_changes(const DisplaySnapshot& v, int frame_width, int frame_height) {
    const size_t cell_bytes = v.cells.size() * sizeof(TextCell);
    if (cell_bytes != state.shadow_bytes) {
        state.shadow_cells.assign(v.cells.size(), TextCell{});
        state.shadow_bytes = cell_bytes;
        state.frame_valid = false;
    }
    if (frame_width != state.frame_width || frame_height != state.frame_height ||
        v.font != state.font)
        state.frame_valid = false;
    if (!state.frame_valid) {
        std::memcpy(state.shadow_palette, v.palette, sizeof v.palette);
    } else if (std::memcmp(state.shadow_palette, v.palette, sizeof v.palette) != 0) {
        std::memcpy(state.shadow_palette, v.palette, sizeof v.palette);
        state.frame_valid = false;
    }
    FrameChanges c;
    c.phase = v.blink_on;
    c.blink_changed = c.phase != state.blink_phase;
    c.cursor_phase_changed = c.phase != state.cursor_phase;
    c.cursor_x = v.cursor_x;
    c.cursor_y = v.cursor_y;
    c.cursor_moved = c.cursor_x != state.cursor_x || c.cursor_y != state.cursor_y;
    c.cursor_look_changed = v.cursor_visible != state.cursor_visible ||
                            v.cursor_start != state.cursor_start ||
                            v.cursor_stop != state.cursor_stop;
    c.any = !state.frame_valid || c.blink_changed || c.cursor_phase_changed || c.cursor_moved ||
            c.cursor_look_changed ||
            std::memcmp(v.cells.data(), state.shadow_cells.data(), cell_bytes) != 0;
    return c;
}

// Readies slot s for the next frame: the pixels of the oldest superseded frame when they are the
// same size (oldest then moves past it), else new memory. False when there is no memory now:
// this frame is skipped and the next one retries.
bool take_slot(FrameRing& ring, int32_t s, int32_t last, int32_t& oldest, int frame_width,
               int frame_height) {
    FrameSlot& slot = ring.slot(s);
    if (slot.pixels) platform().exit_process(exit_frame_slot_busy);
    const int64_t byte_size = static_cast<int64_t>(frame_width) * frame_height * 4;
    slot.frame_width = frame_width;
    slot.frame_height = frame_height;
    slot.byte_size = byte_size;
    slot.superseded.store(0, std::memory_order_relaxed);
    slot.presented.store(0, std::memory_order_relaxed);
    FrameSlot& old = ring.slot(oldest);
    if (oldest != 0 && oldest != last && old.superseded.load(std::memory_order_acquire) &&
        old.byte_size == byte_size) {
        slot.pixels = old.pixels;
        old.pixels = nullptr;
        oldest = frame_ring_next(oldest);
    } else {
        slot.pixels = frame_pixels_alloc(byte_size);
        if (!slot.pixels) return false;
    }
    return true;
}

// Draws every cell that changed or whose blink or cursor look changed (every cell when the
// frame starts anew), keeping the shadow in step; the slot learns which pixel rows it redrew.
void draw_changed_cells(FrameSlot& slot, int frame_width, const DisplaySnapshot& v,
                        const FontShape& font, const FrameChanges& c) {
    uint32_t* frame = slot.pixels;
    slot.changed_top = slot.frame_height;
    slot.changed_bottom = -1;
    const bool draw_cursor_now = v.cursor_visible && c.phase;
    for (int y = 0, i = 0; y < v.height; ++y) {
        for (int x = 0; x < v.width; ++x, ++i) {
            const TextCell cell = v.cells[i];
            const bool is_cursor = x == c.cursor_x && y == c.cursor_y;
            if (state.frame_valid && cell == state.shadow_cells[i] &&
                !(text_cell_blinks(cell) && c.blink_changed) &&
                !(is_cursor &&
                  (c.cursor_phase_changed || c.cursor_moved || c.cursor_look_changed)) &&
                !(c.cursor_moved && x == state.cursor_x && y == state.cursor_y))
                continue;
            state.shadow_cells[i] = cell;
            const int fg_index = cell.attr & 15;
            const int bg_index = (cell.attr >> 4) & 7;
            const int shown_fg = v.shows_character(cell) ? fg_index : bg_index;
            const int px = x * font.glyph_width, py = y * font.glyph_height;
            slot.changed_top = std::min(slot.changed_top, py);
            slot.changed_bottom = std::max(slot.changed_bottom, py + font.glyph_height - 1);
            draw_glyph(frame, frame_width, px, py, font, cell.code, v.palette[shown_fg],
                       v.palette[bg_index]);
            if (draw_cursor_now && is_cursor)
                draw_cursor(frame, frame_width, px, py, font, v.cursor_start, v.cursor_stop,
                            v.palette[fg_index]);
        }
    }
}

// What the next frame's change detection compares with.
void remember_frame(const DisplaySnapshot& v, const FrameChanges& c, int frame_width,
                    int frame_height) {
    state.blink_phase = c.phase;
    state.cursor_phase = c.phase;
    state.cursor_x = c.cursor_x;
    state.cursor_y = c.cursor_y;
    state.cursor_visible = v.cursor_visible;
    state.cursor_start = v.cursor_start;
    state.cursor_stop = v.cursor_stop;
    state.frame_width = frame_width;
    state.frame_height = frame_height;
    state.font = v.font;
    state.frame_valid = true;
}

// Makes slot s the newest frame. The release store is last: the presentation acquires
// last_frame and must see the finished pixels.
void publish(FrameRing& ring, int32_t s, int32_t oldest) {
    if (oldest == 0) oldest = s;
    ring.oldest_frame.store(oldest, std::memory_order_relaxed);
    ring.last_frame.store(s, std::memory_order_release);
}

void compose_text_page() {
    FrameRing& ring = frame_ring();
    const int32_t last = ring.last_frame.load(std::memory_order_relaxed);
    int32_t oldest = free_superseded(ring, ring.oldest_frame.load(std::memory_order_relaxed), last);
    ring.oldest_frame.store(oldest, std::memory_order_relaxed);

    // A full ring waits for the presentation to catch up.
    if (last + 1 == (oldest == 1 ? frame_ring_size + 1 : oldest)) return;

    DisplaySnapshot& v = state.view;
    if (!display_snapshot(v)) return;
    const FontShape font = font_shape(v.font);
    const int frame_width = v.width * font.glyph_width;
    const int frame_height = v.height * font.glyph_height;
    if (frame_width <= 0 || frame_height <= 0) return;

    const FrameChanges changes = detect_changes(v, frame_width, frame_height);
    if (!changes.any) return;

    const int32_t s = frame_ring_next(last);
    if (!take_slot(ring, s, last, oldest, frame_width, frame_height)) return;
    FrameSlot& slot = ring.slot(s);
    if (state.frame_valid) std::memcpy(slot.pixels, ring.slot(last).pixels, slot.byte_size);
    draw_changed_cells(slot, frame_width, v, font, changes);
    remember_frame(v, changes, frame_width, frame_height);
    publish(ring, s, oldest);
}

} // namespace

void compose_init() {
    static_assert(sizeof font_8x16 == 256 * 16 * 8 && sizeof font_8x8 == 256 * 8 * 8);
    for (int g = 0; g < 256; ++g) {
        for (int r = 0; r < 16; ++r) {
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i)
                if (font_8x16[(g * 16 + r) * 8 + i]) bits |= 0x80 >> i;
            glyphs.tall[g][r] = bits;
        }
        for (int r = 0; r < 8; ++r) {
            uint8_t bits = 0;
            for (int i = 0; i < 8; ++i)
                if (font_8x8[(g * 8 + r) * 8 + i]) bits |= 0x80 >> i;
            glyphs.small[g][r] = bits;
        }
    }
    glyphs.ready = true;
}

namespace {
// The handshakes run whatever the front end draws with; pixels only for one that draws them.
void compose_step(bool pixels) {
    answer_hold();
    if (pixels && process_flags().composer_hold.load(std::memory_order_acquire) == composer_free) {
        if (!glyphs.ready) compose_init();
        compose_text_page();
    }
    answer_hold();
    int32_t once_more = display_compose_once_more;
    process_flags().display_switch.compare_exchange_strong(once_more, display_compose_never,
                                                           std::memory_order_relaxed);
}
} // namespace

void compose_frame() {
    compose_step(true);
}

void compose_without_pixels() {
    compose_step(false);
}

void compose_reset() {
    frame_ring_clear();
    state = ComposeState{};
}

CursorLines compose_cursor_lines(int start, int stop, int glyph_height) {
    const int h = glyph_height;
    // The 8x16 font keeps its last row free: its bottom lines count up from row 14.
    const int bottom = h == 16 ? 14 : h - 1;
    const auto bottom_lines = [bottom](int n) { return CursorLines{bottom - n + 1, bottom}; };
    constexpr CursorLines none{1, 0};
    CursorLines lines;
    if (stop == 0) {
        lines = start == 0 ? CursorLines{0, 0} : none;
    } else if (stop < start) {
        lines = {stop, h - 1};
    } else if (start == stop) {
        lines = start <= 3 ? CursorLines{start, start} : bottom_lines(1);
    } else if (start <= 1) {
        lines = stop <= 3 ? CursorLines{start, stop} : CursorLines{start, h - 1};
    } else if (start == 2) {
        lines = stop == 3 ? CursorLines{2, 3} : stop == 4 ? bottom_lines(3) : CursorLines{2, h - 1};
    } else {
        const int span = stop - start;
        lines = span == 1   ? bottom_lines(2)
                : span == 2 ? bottom_lines(3)
                            : CursorLines{h - h / 2, h - 1};
    }
    if (lines.first >= h) return none;
    lines.last = std::min(lines.last, h - 1);
    return lines;
}
