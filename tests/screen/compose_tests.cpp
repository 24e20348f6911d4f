// SPDX-License-Identifier: GPL-3.0-or-later
// Frame composition on a text page, without a window: the ring, change detection, blink and
// cursor phases, the cursor shapes and the full-ring and invariant rules.
#include "base/flags.h"
#include "screen/compose.h"
#include "screen/display.h"
#include "screen/font_8x16.h"
#include "screen/text_screen.h"
#include "tests/flags_fixture.h"

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

// These equal entries 0, 7, 1 and 14 of the sixteen text colours checked in the palette tests,
// which is how attribute 0x1E reads as yellow on blue.
constexpr uint32_t black = 0xFF000000u, grey = 0xFFAAAAAAu, blue = 0xFF0000AAu,
                   yellow = 0xFFFFFF55u;

// Each test starts with an initialised composer and the display page in hand. The destructor
// resets the composer so no frame of one test reaches the next.
class Compose : public VirtualWorld {
  protected:
    Compose() {
        compose_init();
        page = txt_display_page();
    }
    ~Compose() override { compose_reset(); }

    // Rows and columns are 1-based. Cell (1,1) is drawn at pixel (0,0), as `rows_of_colour`
    // assumes.
    void put(int row, int col, uint8_t code, uint8_t attr) {
        cell_store(page->cell(row, col), TextCell{code, attr});
    }
    // One composition step at the given frame counter (bit 3 is the phase).
    void compose_at(uint32_t counter) {
        // Only `frame_counter` is set. Counters 0 to 7 and 16 to 23 give the off phase, and 8 to
        // 15 and 24 to 31 give the on phase.
        process_flags().frame_counter = counter;
        compose_frame();
    }
    // What the presentation does after drawing: every older slot may go.
    void present() {
        // Marking every slot from the oldest to the newest lets the composer free or reuse all but
        // the newest. Tests that never call this fill the ring.
        FrameRing& ring = frame_ring();
        frame_ring_mark_superseded(ring, ring.oldest_frame.load(), ring.last_frame.load());
    }
    // Frames are numbered from 1, and 0 means nothing has been composed yet, as the hold and
    // no-page tests expect.
    int32_t last() const { return frame_ring().last_frame.load(); }
    const FrameSlot& newest() const { return frame_ring().slot(last()); }
    // One `uint32_t` per pixel, row-major with `frame_width` pixels per row; x and y are 0-based.
    uint32_t pixel(int x, int y) const {
        return newest().pixels[static_cast<size_t>(y) * newest().frame_width + x];
    }
    std::vector<uint32_t> picture() const {
        // `byte_size` counts bytes, four per pixel, so a 640x400 frame gives 256000 pixels.
        return {newest().pixels, newest().pixels + newest().byte_size / 4};
    }
    // The pixel rows of a cell that are wholly colour c.
    std::vector<int> rows_of_colour(int row, int col, uint32_t c) const {
        std::vector<int> rows;
        // For cell (5,5) this scans x 32 to 39 and y 64 to 79. A row counts only if all 8 pixels
        // match, so a cursor row or a blank glyph row in the background qualifies.
        for (int r = 0; r < 16; ++r) {
            bool all = true;
            for (int i = 0; i < 8; ++i)
                all = all && pixel((col - 1) * 8 + i, (row - 1) * 16 + r) == c;
            if (all) rows.push_back(r);
        }
        return rows;
    }

    ScreenPage* page;
};

// The whole picture drawn from scratch, straight from the rules, as the reference.
std::vector<uint32_t> reference_picture(const ScreenPage& p, bool phase) {
    // Each cell is 8 pixels wide and 16 high, so an 80x25 page gives a 640 by 400 picture.
    const int w = p.width * 8;
    std::vector<uint32_t> out(static_cast<size_t>(w) * p.height * 16);
    // The cursor fields are 1-based. `pending_wrap` 2 on any row but the last moves the drawn
    // cursor to column 0 of the next row, and values 0 and 1 leave it where it is.
    int cx = p.cursor_col - 1, cy = p.cursor_row - 1;
    if (p.pending_wrap == 2 && p.cursor_row < p.height) cx = 0, cy = p.cursor_row;
    const CursorLines cur = compose_cursor_lines(p.cursor_start, p.cursor_stop, 16);
    // The cursor is drawn only when it is visible and the phase is on.
    const bool cursor_on = p.cursor_visible && phase;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            const TextCell c = cell_load(p.cells[y * p.width + x]);
            // The low four bits give the foreground, bits 4 to 6 the background and bit 7 blink.
            // For example, 0x9E gives foreground 14, background 1 and blink.
            const int fg = c.attr & 15, bg = (c.attr >> 4) & 7;
            // In the on phase a blinking cell's ink takes its background colour, so the glyph
            // sinks into the paper.
            const uint32_t ink = p.palette[(c.attr & 128) && phase ? bg : fg];
            const uint32_t paper = p.palette[bg];
            // Each glyph takes 128 bytes, 8 per pixel row; 'A' (65) starts at byte 8320, the same
            // place as `('A' * 16 + r) * 8` with r at 0.
            const uint8_t* glyph = &font_8x16[c.code * 128];
            for (int r = 0; r < 16; ++r) {
                // The cursor rows from `compose_cursor_lines` are inclusive. When first is greater
                // than last, no row matches.
                const bool cursor_row =
                    cursor_on && x == cx && y == cy && r >= cur.first && r <= cur.last;
                uint32_t* line = &out[static_cast<size_t>(y * 16 + r) * w + x * 8];
                for (int i = 0; i < 8; ++i)
                    line[i] = cursor_row ? p.palette[fg] : glyph[r * 8 + i] ? ink : paper;
            }
        }
    }
    return out;
}

TEST_F(Compose, first_frame_draws_every_cell_as_its_glyph_in_its_colours) {
    // 0x1E gives foreground 14 (yellow) and background 1 (blue), without blink.
    put(1, 1, 'A', 0x1E); // yellow on blue
    compose_at(0);
    // This is an ASSERT because every later check reads the newest slot.
    ASSERT_EQ(last(), 1);
    EXPECT_EQ(frame_ring().oldest_frame.load(), 1);
    EXPECT_EQ(newest().frame_width, 640);
    EXPECT_EQ(newest().frame_height, 400);
    EXPECT_EQ(newest().byte_size, 640 * 400 * 4);
    for (int r = 0; r < 16; ++r)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pixel(i, r), font_8x16[('A' * 16 + r) * 8 + i] ? yellow : blue);
    // Pixel (8,0) is the first pixel of cell (1,2), which `put` never touched.
    EXPECT_EQ(pixel(8, 0), black);
    EXPECT_EQ(pixel(639, 399), black);
}

TEST_F(Compose, unchanged_screen_makes_a_frame_only_when_the_phase_bit_changes) {
    put(3, 3, 'x', 7);
    std::vector<uint32_t> made_at;
    // A frame counts as made when `last()` moves, and presenting at every step keeps the ring from
    // filling.
    for (uint32_t counter = 0; counter < 40; ++counter) {
        const int32_t before = last();
        compose_at(counter);
        present();
        if (last() != before) made_at.push_back(counter);
    }
    // Bit 3 flips at 8, 16, 24 and 32, so with the cells unchanged only the first call and those
    // four flips make frames.
    EXPECT_EQ(made_at, (std::vector<uint32_t>{0, 8, 16, 24, 32}));
    // With nothing blinking and no cursor shown, the new frames equal the first.
    const std::vector<uint32_t> now = picture();
    // The reset empties the ring, so `compose_at(0)` draws from scratch for comparison.
    compose_reset();
    compose_at(0);
    EXPECT_EQ(now, picture());
}

TEST_F(Compose, blinking_text_and_cursor_alternate_every_8_calls_in_step) {
    put(2, 2, 'B', 0x80 | 0x1E); // blinking yellow on blue
    // Rows of 'B' with no lit pixel are pure blue in both phases. All other rows turn pure blue
    // only when the blink hides the ink.
    size_t blank_rows_of_B = 0;
    for (int r = 0; r < 16; ++r) {
        int lit = 0;
        for (int i = 0; i < 8; ++i)
            lit += font_8x16[('B' * 16 + r) * 8 + i];
        blank_rows_of_B += lit == 0;
    }
    // 'B' needs at least one lit row, or both phases would show 16 blue rows and the test could
    // not tell them apart.
    ASSERT_LT(blank_rows_of_B, 16u);
    page->cursor_row = 5;
    page->cursor_col = 5;
    page->cursor_visible = 1;
    // Start and stop 4 give only row 14 in a 16-row cell (see the shape table), hence the expected
    // {14}.
    page->cursor_start = 4;
    page->cursor_stop = 4;
    for (uint32_t counter = 0; counter < 32; ++counter) {
        compose_at(counter);
        present();
        const bool on = counter & 8;
        // Blinking characters show their background only in the on phase.
        EXPECT_EQ(rows_of_colour(2, 2, blue).size(), on ? 16u : blank_rows_of_B) << counter;
        // The cursor (row 14 of the cell) is drawn in the on phase only.
        EXPECT_EQ(rows_of_colour(5, 5, grey), on ? std::vector<int>{14} : std::vector<int>{})
            << counter;
    }
}

// One row of the shape table: the cursor's start and stop values and the inclusive pixel rows
// expected in a 16-row cell.
struct ShapeCase {
    int start, stop;
    int first, last; // first > last: nothing drawn
};

// A value-parameterised form of the Compose fixture: each ShapeCase runs the test once on a fresh
// composer.
class CursorShape : public Compose, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(CursorShape, draws_the_listed_rows_of_the_16_pixel_cell) {
    const ShapeCase c = GetParam();
    page->cursor_row = 10;
    page->cursor_col = 40;
    page->cursor_visible = 1;
    page->cursor_start = static_cast<uint8_t>(c.start);
    page->cursor_stop = static_cast<uint8_t>(c.stop);
    // Counter 8 is in the on phase, so a visible cursor shows in the very first frame.
    compose_at(8);
    std::vector<int> expected;
    // When first is greater than last the loop adds nothing, and the cell must have no grey row,
    // as in {3, 0, 1, 0} and {31, 20, 1, 0}.
    for (int r = c.first; r <= c.last; ++r)
        expected.push_back(r);
    EXPECT_EQ(rows_of_colour(10, 40, grey), expected);
}

INSTANTIATE_TEST_SUITE_P(Shapes, CursorShape,
                         ::testing::Values(ShapeCase{0, 7, 0, 15}, ShapeCase{6, 7, 13, 14},
                                           ShapeCase{0, 0, 0, 0}, ShapeCase{3, 0, 1, 0},
                                           ShapeCase{3, 7, 8, 15}, ShapeCase{4, 4, 14, 14},
                                           ShapeCase{2, 2, 2, 2}, ShapeCase{9, 9, 14, 14},
                                           ShapeCase{5, 3, 3, 15}, ShapeCase{31, 20, 1, 0},
                                           ShapeCase{1, 3, 1, 3}, ShapeCase{0, 12, 0, 15},
                                           ShapeCase{2, 3, 2, 3}, ShapeCase{2, 4, 12, 14},
                                           ShapeCase{2, 9, 2, 15}, ShapeCase{3, 5, 12, 14},
                                           ShapeCase{10, 11, 13, 14}, ShapeCase{12, 31, 8, 15}));

// The same rule at cell heights 14 and 8. Start and stop 4 land on row h minus 1 (13, then 7), and
// {9, 8, 8} gives first 1 above last 0, an empty cursor.
TEST(CursorLinesTable, bottom_lines_of_other_heights_start_at_the_last_row) {
    struct Row {
        int start, stop, h, first, last;
    } rows[] = {
        {4, 4, 14, 13, 13}, {4, 4, 8, 7, 7}, {6, 7, 14, 12, 13}, {2, 4, 8, 5, 7},
        {3, 9, 14, 7, 13},  {3, 9, 8, 4, 7}, {0, 9, 8, 0, 7},    {9, 8, 8, 1, 0},
    };
    for (const Row& r : rows) {
        const CursorLines got = compose_cursor_lines(r.start, r.stop, r.h);
        // The message names start, stop and height, so a failing row of the table can be found.
        EXPECT_EQ(got.first, r.first) << r.start << "," << r.stop << " h" << r.h;
        EXPECT_EQ(got.last, r.last) << r.start << "," << r.stop << " h" << r.h;
    }
}

TEST_F(Compose, owed_line_break_shows_the_cursor_at_the_start_of_the_next_row) {
    page->cursor_visible = 1;
    page->cursor_start = 4;
    page->cursor_stop = 4;
    page->cursor_col = 80;
    page->cursor_row = 5;
    // The cursor sits at column 80 of row 5 with a line break owed.
    page->pending_wrap = 2;
    // Counters 8, 9 and 10 all have bit 3 set, so each new frame here comes from the cursor state,
    // not from the phase.
    compose_at(8);
    EXPECT_EQ(rows_of_colour(6, 1, grey), std::vector<int>{14});
    EXPECT_TRUE(rows_of_colour(5, 80, grey).empty());
    // A line break owed but no positioning call since: the cursor stays put.
    page->pending_wrap = 1;
    compose_at(9);
    EXPECT_EQ(rows_of_colour(5, 80, grey), std::vector<int>{14});
    EXPECT_TRUE(rows_of_colour(6, 1, grey).empty());
    // On the last row there is no next row.
    page->cursor_row = 25;
    page->pending_wrap = 2;
    compose_at(10);
    EXPECT_EQ(rows_of_colour(25, 80, grey), std::vector<int>{14});
}

TEST_F(Compose, cursor_shown_or_hidden_is_drawn_without_waiting_for_the_phase) {
    page->cursor_row = 3;
    page->cursor_col = 3;
    page->cursor_start = 4;
    page->cursor_stop = 4;
    // The phase is already on, so only `cursor_visible` decides, and counters 9 and 10 keep the
    // same phase.
    compose_at(8);
    EXPECT_TRUE(rows_of_colour(3, 3, grey).empty());
    page->cursor_visible = 1;
    compose_at(9);
    EXPECT_EQ(rows_of_colour(3, 3, grey), std::vector<int>{14});
    page->cursor_visible = 0;
    compose_at(10);
    EXPECT_TRUE(rows_of_colour(3, 3, grey).empty());
}

TEST_F(Compose, cursor_moved_within_a_phase_shows_at_its_new_cell_at_once) {
    page->cursor_visible = 1;
    page->cursor_start = 4;
    page->cursor_stop = 4;
    page->cursor_row = 10;
    page->cursor_col = 5;
    compose_at(8);
    // Typing: a character lands under the cursor and the cursor moves on.
    put(10, 5, '_', 7);
    page->cursor_col = 6;
    // Counter 9 is still in the on phase, so the redraw must come from the move and the new
    // character.
    compose_at(9);
    EXPECT_EQ(rows_of_colour(10, 6, grey), std::vector<int>{14});
    // The whole-picture comparison also checks that the old cell (10,5) lost its cursor row and
    // now shows '_'.
    EXPECT_EQ(picture(), reference_picture(*page, true));
}

TEST_F(Compose, one_palette_entry_changed_redraws_the_whole_frame) {
    put(1, 1, 'A', 7);
    compose_at(0);
    present();
    // The palette changes with no cell change and no phase change, since counters 0 and 1 share
    // bit 3.
    page->palette[0] = 0xFF102030u;
    compose_at(1);
    // A new frame is made only because the palette changed.
    ASSERT_EQ(last(), 2);
    size_t background = 0, glyph = 0;
    for (uint32_t p : picture())
        background += p == 0xFF102030u;
    // This counts the lit pixels of 'A'. Attribute 7 paints them with entry 7 and every other
    // pixel of the frame with entry 0, the entry changed.
    for (int i = 0; i < 128; ++i)
        glyph += font_8x16['A' * 128 + i] != 0;
    EXPECT_EQ(background, 640u * 400u - glyph); // every pixel but those of the A
}

TEST_F(Compose, dirty_cell_redraw_equals_a_full_redraw) {
    // A fixed seed makes a failing call number reproducible.
    std::mt19937 rng(1837);
    for (uint32_t counter = 0; counter < 150; ++counter) {
        // Half the steps write a random code and attribute, including blink, into a random cell.
        // The others move, reshape or hide the cursor, or only let the counter advance through its
        // phase flips.
        switch (rng() % 6) {
        case 0:
        case 1:
        case 2:
            put(1 + rng() % 25, 1 + rng() % 80, static_cast<uint8_t>(rng()),
                static_cast<uint8_t>(rng()));
            break;
        case 3:
            page->cursor_col = static_cast<int16_t>(1 + rng() % 80);
            page->cursor_row = static_cast<int16_t>(1 + rng() % 25);
            // `pending_wrap` 0, 1 or 2 exercises the owed-line-break rule of the reference.
            page->pending_wrap = static_cast<uint8_t>(rng() % 3);
            break;
        case 4:
            page->cursor_visible = static_cast<uint8_t>(rng() % 2);
            page->cursor_start = static_cast<uint8_t>(rng() % 16);
            page->cursor_stop = static_cast<uint8_t>(rng() % 16);
            break;
        default: break; // nothing but the passing of time
        }
        compose_at(counter);
        // Presenting at every step keeps the ring from filling, so any change can produce its
        // frame at once.
        present();
        // `counter & 8` gives the reference the same phase as the composer.
        ASSERT_EQ(picture(), reference_picture(*page, counter & 8)) << "call " << counter;
    }
}

TEST_F(Compose, full_ring_stops_composition_until_the_presentation_marks_frames) {
    // Each call changes cell (1,1), and counters 0 to 7 keep the phase off, so only the ring
    // decides whether a frame is made; 64 calls fill it.
    for (uint32_t i = 0; i < 64; ++i) {
        put(1, 1, static_cast<uint8_t>('a' + i % 26), 7);
        compose_at(i % 8);
        ASSERT_EQ(last(), static_cast<int32_t>(i + 1));
    }
    put(1, 1, '!', 7);
    // With every slot unpresented there is nowhere to write: `last` stays 64 and the '!' waits.
    compose_at(0);
    EXPECT_EQ(last(), 64);
    EXPECT_EQ(frame_ring().oldest_frame.load(), 1);
    present();
    // After present, the next frame is numbered 1, the numbering wrapping after 64.
    compose_at(0);
    EXPECT_EQ(last(), 1);
    EXPECT_EQ(picture(), reference_picture(*page, false)); // the '!' finally shows
    // Everything but the four most recent was freed, and the oldest of those lent its memory.
    EXPECT_EQ(frame_ring().oldest_frame.load(), 62);
    for (int n = 2; n <= 61; ++n)
        EXPECT_EQ(frame_ring().slot(n).pixels, nullptr) << n;
}

TEST_F(Compose, superseded_memory_of_the_same_size_is_reused_not_reallocated) {
    compose_at(0);
    for (uint32_t i = 1; i < 200; ++i) {
        present();
        FrameRing& ring = frame_ring();
        const int32_t oldest = ring.oldest_frame.load();
        // When the oldest frame is the newest one, nothing can be lent and the check is skipped.
        const uint32_t* lent = oldest != last() ? ring.slot(oldest).pixels : nullptr;
        // Changing cell (2,2) each time makes every call compose a new frame.
        put(2, 2, static_cast<uint8_t>(i), 7);
        compose_at(i);
        if (lent) {
            // The new frame takes over the oldest slot's pixel buffer, and that slot gives it up,
            // so no two slots share one.
            EXPECT_EQ(newest().pixels, lent) << i;
            EXPECT_EQ(ring.slot(oldest).pixels, nullptr) << i;
        }
    }
    int holding = 0;
    for (int n = 1; n <= 64; ++n)
        holding += frame_ring().slot(n).pixels != nullptr;
    // Across 200 frames, at most four of the 64 slots keep memory.
    EXPECT_LE(holding, 4);
}

TEST_F(Compose, write_slot_still_holding_pixels_ends_the_process_with_9090) {
    compose_at(0);
    // Slot 2 is where the second frame will be written.
    FrameSlot& next = frame_ring().slot(2);
    uint32_t planted[4] = {};
    // A non-null `pixels` pointer marks the slot as still in use.
    next.pixels = planted;
    put(1, 1, 'Z', 7);
    try {
        compose_at(1);
        ADD_FAILURE() << "composed over a slot still in use";
    } catch (const ProcessExit& e) {
        // The process exit surfaces here as a `ProcessExit` carrying the exit code.
        EXPECT_EQ(e.code, 9090);
    }
    // This clears the planted pointer, so the ring holds no pointer to the local array once the
    // test returns.
    next.pixels = nullptr;
}

TEST_F(Compose, hold_is_answered_and_nothing_is_composed_while_taken) {
    // A hold request of 1 is answered by setting the flag to 2, and nothing is composed.
    process_flags().composer_hold = 1;
    compose_at(0);
    EXPECT_EQ(process_flags().composer_hold.load(), 2);
    EXPECT_EQ(last(), 0);
    // While the hold stays at 2, composition stays stopped.
    compose_at(1);
    EXPECT_EQ(last(), 0);
    process_flags().composer_hold = 0;
    // Once the hold is cleared to 0, the next call composes the first frame.
    compose_at(2);
    EXPECT_EQ(last(), 1);
}

TEST_F(Compose, display_switch_minus_one_composes_once_more_then_becomes_0) {
    // -1 asks for one more composition, after which the flag reads 0.
    process_flags().display_switch = -1;
    compose_at(0);
    EXPECT_EQ(last(), 1);
    EXPECT_EQ(process_flags().display_switch.load(), 0);
    // A switch value of 1 is left as it is.
    process_flags().display_switch = 1;
    compose_at(1);
    EXPECT_EQ(process_flags().display_switch.load(), 1);
}

TEST_F(Compose, no_display_page_composes_nothing) {
    ScreenPageSet& set = screen_pages();
    ScreenPage* shown = set.display_page;
    // Without a display page nothing is composed. The page is put back afterwards, so later tests
    // find it.
    set.display_page = nullptr;
    compose_at(0);
    EXPECT_EQ(last(), 0);
    set.display_page = shown;
}

} // namespace

namespace {

// Every front end blinks in one phase: what the composer draws for a blinking cell and what a
// cell front end reads in the snapshot agree at every phase of the compose count.
class BlinkPhase : public VirtualWorld {};

TEST_F(BlinkPhase, the_composer_and_the_snapshot_hide_blinking_text_together) {
    ScreenPage* page = txt_display_page();
    ASSERT_NE(page, nullptr);
    // The first cell covers pixels x 0 to 7 and y 0 to 15 of the taken frame.
    cell_store(page->cell(1, 1), TextCell{'A', text_attribute(16 + 15, 1)});
    // Counts 0 and 7 are in the off phase, 8 and 15 in the on phase, and 16 is off again, covering
    // both edges of each bit-3 flip.
    for (uint32_t count : {0u, 7u, 8u, 15u, 16u}) {
        process_flags().frame_counter = count;
        compose_frame();
        DisplaySnapshot snapshot;
        ASSERT_TRUE(display_snapshot(snapshot));
        DisplayFrame frame;
        ASSERT_TRUE(display_frame_take(frame));
        // Glyph 'A' of the 8x16 font has lit pixels in row 5: its middle shows the character.
        bool any_foreground = false;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x)
                any_foreground |= frame.pixels[y * frame.width + x] == snapshot.palette[15];
        // Each taken frame is handed back before the next compose.
        display_frame_done(frame);
        // The composer's pixels and the snapshot must agree at every count.
        EXPECT_EQ(any_foreground, snapshot.shows_character(snapshot.at(0, 0))) << count;
        // This fixes which phase hides the text: the character shows only while bit 3 is clear.
        EXPECT_EQ(snapshot.shows_character(snapshot.at(0, 0)), (count & 8) == 0) << count;
    }
}

} // namespace
