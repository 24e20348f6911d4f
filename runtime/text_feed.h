// SPDX-License-Identifier: GPL-3.0-or-later
// The game as a stream of text, written once for every front end that tells it in words (the
// plain-text stream, the page's text view and its screen-reader region): at each wait the rows
// the reader does not have yet, text that only scrolled not again, a cleared screen once, the
// question last and unterminated, refused keys said in words, message boxes as text.
//
// A front end keeps one TextFeed, tells it of the program thread's reads (feed_read), the keys
// it types (feed_key_typed) and the answer's last key (feed_answer_taken), and writes what
// feed_wait, feed_box and feed_end return. The rest are the pure rules beneath, tested alone.
#pragma once

#include "base/platform.h"

#include <cstdint>
#include <string>
#include <vector>

// The screen as the reader last had it, or as it is now.
struct FeedScreen {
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
struct FeedUpdate {
    // Complete lines, top to bottom; "" is one blank line standing for a run of blank rows.
    std::vector<std::string> lines;
    // The cursor's row, written last and left unterminated: the question being asked.
    std::string question;
    // Whether the question's row is news to the reader (false when it only moved or stayed).
    bool question_new = true;
};

// The shown page as the reader would see it now (no rows when there is no display yet).
FeedScreen feed_take_screen();

// The rows of now that the reader does not have yet, given what it has (before; no rows at the
// start). Rows that only moved up because the screen scrolled are not written again; a screen
// cleared since before is written whole. How far it scrolled comes from the counts; when the
// scrolled region changed in between, from the rows themselves.
FeedUpdate feed_update(const FeedScreen& before, const FeedScreen& now);

// A row without its trailing blanks (spaces and code 0), kept up to keep_to cells.
std::string feed_trim(const std::string& row, size_t keep_to = 0);

// Cell codes as the reader gets them: UTF-8, code page 437 mapped to Unicode; with ascii, the
// characters outside ASCII as ASCII look-alikes.
std::string feed_text(const std::string& codes, bool ascii);

// The whole text of an update: its lines each ended, then the question.
std::string feed_render(const FeedUpdate& update, bool ascii);

// The question a screen asks, as text ("" when the cursor is on no text).
std::string feed_question(const FeedScreen& now, bool ascii);

// A message box as text: the caption, the text in the box's own lines, and the buttons' question
// at the end of the last line, left open for the answer.
std::string feed_box_text(const std::string& caption, const std::string& text, BoxButtons buttons);
// The buttons' question alone, asked again after an answer the box does not take.
const char* feed_box_question(BoxButtons buttons);

// The bracketed name of a key ("[F1]"), or "" for a key that is typed as its character.
std::string feed_key_name(uint32_t code);

// What the player is told about keys that were not taken, e.g. "(not accepted: x)"; "" when
// none were refused.
std::string feed_refused_note(const std::vector<uint32_t>& refused, bool ascii);

// One reader's stream. Program thread, or under the front end's own lock.
struct TextFeed {
    bool ascii = false;
    // What the reader has: the screen as it was written, or as the answer's last key met it.
    FeedScreen reader_has;
    // Keys typed since the last wait that the line input refused.
    std::vector<uint32_t> refused;
    // Reads of the key queue (feed_read).
    bool read_before = false;
    bool previous_read_empty = false;
    // The key typed last and the line input's refusal count before it, while it is checked.
    bool check_refusal = false;
    uint32_t refused_mark = 0;
    uint32_t last_typed = 0;
};

// The program thread reads the key queue (queue_empty: nothing is queued): true when this read
// is a wait. The game waits when it reads an empty queue twice in a row; a loop that only drains
// the queue reads it empty once and goes on. The very first read is a wait, so that an answer
// typed ahead is taken at once. A key typed at the read before and refused is noted here.
bool feed_read(TextFeed& feed, bool queue_empty);

// The front end types a key for the game (program thread, just before the game reads it).
void feed_key_typed(TextFeed& feed, uint32_t code);

// The answer's last key is being typed: the reader has what the screen now shows, the answer
// included, which is therefore never read back to it.
void feed_answer_taken(TextFeed& feed, const FeedScreen& now);

// At a wait: the refused keys in words, the rows the reader lacks, the question last.
std::string feed_wait(TextFeed& feed, const FeedScreen& now);

// A message box over the screen now: the rows the reader lacks (the question among them), then
// the box as text, its buttons' question last.
std::string feed_box(TextFeed& feed, const FeedScreen& now, const std::string& caption,
                     const std::string& text, BoxButtons buttons);

// The game's last words: what it wrote after its last wait, every line ended ("" when nothing).
std::string feed_end(TextFeed& feed, const FeedScreen& now);
