// SPDX-License-Identifier: GPL-3.0-or-later
// Frame composition: the display page's text cells become a 32-bit picture in the frame ring,
// each cell a glyph of the built-in font in its colours, with blinking text and the blinking
// text cursor, redrawing only what changed since the last frame.
#pragma once

#include "screen/frame_ring.h"

#include <cstdint>

// Makes the drawing copies of the built-in fonts (start-up, before the first frame).
void compose_init();

// One composition step, on the host thread: answers a composer_hold of 1 with 2 (at its start
// and at its end), composes nothing while the hold is taken or no text display page exists,
// publishes a new frame when anything visible changed, and turns a display_switch of -1 into 0.
// A full ring skips the frame; a write slot still holding pixels ends the process with 9090;
// pixel memory that cannot be had skips the frame.
void compose_frame();

// The same step for a front end that draws cells: the composer_hold and display_switch
// handshakes alone, no pixels (such a front end reads the display snapshot instead).
void compose_without_pixels();

// Forgets everything composed: an empty ring and a composer that will draw its next frame
// whole (tests; never while another thread composes or presents).
void compose_reset();

// The pixel rows of the text cursor in a cell glyph_height pixels high for the cursor shape
// start, stop; first > last when the shape draws nothing.
struct CursorLines {
    int first, last;
};
CursorLines compose_cursor_lines(int start, int stop, int glyph_height);
