// SPDX-License-Identifier: GPL-3.0-or-later
// Printing on the write page: control codes, wrapping with the owed line break, scrolling of the
// print window and the print-list helpers (fit, comma, TAB, SPC).
//
// A print statement is: for each item txt_fit(item) then txt_print(item, 0); txt_next_zone()
// for a comma; at the end, unless it ends in a separator, txt_print(empty, 1).
#pragma once

#include "values/rt_string.h"

#include <cstdint>

// Prints the bytes of text; a non-zero finish ends the line afterwards.
void txt_print(RtString* text, int finish);
// Starts a new line when text would not fit on the rest of the current one.
void txt_fit(RtString* text);
// The comma of a print list: on to the next 14-column print zone.
void txt_next_zone();
// The print item that moves to column n: a temporary. Error 7 and an empty string for n
// outside -32768..32767.
RtString* txt_tab(int32_t n);
// The print item of n spaces (wrapping to a new line when they do not fit): a temporary.
// Error 7 and an empty string for n outside -32768..32767.
RtString* txt_spc(int32_t n);
// To the start of the next line, scrolling the print window when it is passed.
void txt_newline();
// Stores one cell at the cursor in the current colours; the cursor does not move.
void txt_put_char(uint8_t code);
// Whether printing interprets control codes (on at start-up); off, every code prints its glyph.
void txt_control_codes(int on);
