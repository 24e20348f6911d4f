// SPDX-License-Identifier: GPL-3.0-or-later
// What the terminal front end asks of the terminfo entry directly, apart from curses' drawing
// (term.h's capability macros stay out of the files that draw).
#pragma once

#include <cstddef>

// Whether TERM names a terminal that can place the cursor (not "dumb", not unknown).
bool terminfo_can_address();

// Whether the terminal clears in the background colour set ("bce"); tmux's, GNU screen's and
// ansi's types do not, and clear only in the terminal's own default colours. Needs curses set up.
bool terminfo_clears_in_colour();

// The bytes that give the screen back, as tputs sends them (padding applied, never a raw
// "$<n>"): attributes off, cursor shown, the main screen — or, without an alternate screen,
// the cursor below the last of rows, so that the shell's prompt does not land mid-picture.
// Needs the screen curses set up; returns the length written (at most capacity).
size_t terminfo_restore_bytes(int rows, char* out, size_t capacity);
