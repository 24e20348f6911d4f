// SPDX-License-Identifier: GPL-3.0-or-later
// What the plain-text front end decides without touching the game: which screen rows to write
// at a wait, how a typed line becomes keys, and how refused keys are put in words. Pure
// functions, so that the stream's rules are tested apart from any process.
#pragma once

#include "base/platform.h"

#include <cstdint>
#include <string>
#include <vector>

// The screen as the reader last had it, or as it is now.
struct PlainScreen {
    // One string per row, one byte per cell: the cell's code page 437 code.
    std::vector<std::string> rows;
    // The cursor's cell, from 0; row -1 when there is none.
    int cursor_row = -1;
    int cursor_col = 0;
    // The core's counts when this was taken: screens cleared, and the lines scrolled in the
    // region (rows from 1) that scrolled last, with the number of times that region changed.
    uint32_t clears = 0;
    int scroll_top = 0, scroll_bottom = 0;
    uint32_t scroll_regions = 0, scroll_lines = 0;
};

// What to write at a wait, still in cell codes.
struct PlainUpdate {
    // Complete lines, top to bottom; "" is one blank line standing for a run of blank rows.
    std::vector<std::string> lines;
    // The cursor's row, written last and left unterminated: the question being asked.
    std::string question;
    // Whether the question's row is news to the reader (false when it only moved or stayed).
    bool question_new = true;
};

// The rows of now that the reader does not have yet, given what it has (before; no rows at the
// start). Rows that only moved up because the screen scrolled are not written again; a screen
// cleared since before is written whole. How far it scrolled comes from the counts; when the
// scrolled region changed in between, from the rows themselves.
PlainUpdate plain_update(const PlainScreen& before, const PlainScreen& now);

// A row without its trailing blanks (spaces and code 0), kept up to keep_to cells.
std::string plain_trim(const std::string& row, size_t keep_to = 0);

// Cell codes as the reader gets them: UTF-8, code page 437 mapped to Unicode; with ascii, the
// characters outside ASCII as ASCII look-alikes.
std::string plain_text(const std::string& codes, bool ascii);

// The whole text of an update: its lines each ended, then the question.
std::string plain_render(const PlainUpdate& update, bool ascii);

// How the game is waiting when a line is taken.
enum class PlainWait { line, key };

// The keys a line from the reader stands for (codes as key_down takes them). At a typed-line
// wait: every character in turn, then Enter (not after a closing [Pause], which the next key
// would only end); at a single-key wait: the first key alone, Enter
// for an empty line. Characters come in UTF-8 and are typed as their code page 437 codes (one
// the code page lacks is typed as '?'); a key without a character is written by its name in
// brackets ("[F1]", "[Up]", "[Escape]", "[Pause]", "[Break]" ...), any case.
std::vector<uint32_t> plain_line_keys(const std::string& line, PlainWait wait);

// A message box as text: the caption, the text in the box's own lines, and the buttons' question
// at the end of the last line, left open for the answer.
std::string plain_box_text(const std::string& caption, const std::string& text, BoxButtons buttons);
// The buttons' question alone, asked again after an answer the box does not take.
const char* plain_box_question(BoxButtons buttons);
// The answer a line gives in a box (its first key, by the core's rule for boxes), or
// BoxAnswer::failed when it answers nothing.
BoxAnswer plain_box_answer(const std::string& line, BoxButtons buttons);

// The bracketed name of a key ("[F1]"), or "" for a key that is typed as its character.
std::string plain_key_name(uint32_t code);

// What the player is told about keys that were not taken, e.g. "(not accepted: x)"; "" when
// none were refused.
std::string plain_refused_note(const std::vector<uint32_t>& refused, bool ascii);
