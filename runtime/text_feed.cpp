/*
 * Turns successive snapshots of the text screen into the words a reader has not yet been given.
 * feed_take_screen copies the shown page's cell codes and cursor, along with the core's clear and
 * scroll counts. feed_update compares that screen with the one the TextFeed last handed over and
 * marks each row known or new, using the scroll counts when they are usable and guess_known's
 * alignment when they are not. feed_render and feed_text turn the result into UTF-8 or ASCII.
 * reader_has is replaced at every wait, box and end, so each call reports only what arrived since
 * the one before, while feed_read and feed_key_typed follow the key queue's reads and the refused
 * keys between waits.
 */
#include "runtime/text_feed.h"

#include "input/key_names.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "runtime/front_end.h"
#include "screen/cp437.h"
#include "screen/display.h"

#include <algorithm>

namespace {

// Which rows of current are old rows, moved or not, when the scrolling cannot be counted: the
// alignment that explains the most text, either rows in place or the screen scrolled up by some
// rows (its top rows are old rows that moved up). Blank rows explain nothing.
std::vector<bool> guess_known(const std::vector<std::string>& current,
                              const std::vector<std::string>& old) {
    const size_t n = current.size();
    std::vector<bool> known(n, false);
    size_t best_shift = 0, best_moved = 0;
    // The in-place score counts equal non-blank rows, and a shift must beat it strictly, so a tie
    // is never taken as a scroll. For example, old A,B,C,blank against current B,C,blank,blank
    // scores 0 in place and 2 at shift 1 with moved 3, so rows 0 to 2 are known.
    int best_score = 0;
    for (size_t i = 0; i < n; ++i)
        best_score += !current[i].empty() && current[i] == old[i];
    for (size_t shift = 1; shift < n; ++shift) {
        size_t moved = 0;
        int score = 0;
        // old has as many rows as current, since feed_update only calls this with equal counts.
        // moved counts the contiguous top rows that match, blank ones included, but only non-blank
        // rows add to the score.
        while (moved + shift < n && current[moved] == old[moved + shift])
            score += !current[moved++].empty();
        if (score > best_score) {
            best_score = score;
            best_shift = shift;
            best_moved = moved;
        }
    }
    if (best_shift == 0) {
        for (size_t i = 0; i < n; ++i)
            known[i] = current[i] == old[i];
        return known;
    }
    for (size_t i = 0; i < best_moved; ++i)
        known[i] = true;
    // Rows below the scrolled region (a function-key row) stay where they were.
    for (size_t i = n; i > best_moved && current[i - 1] == old[i - 1]; --i)
        known[i - 1] = true;
    return known;
}

} // namespace

FeedScreen feed_take_screen() {
    FeedScreen screen;
    const DisplayChanges changes = display_changes();
    screen.clears = changes.clears;
    screen.scroll_top = changes.scroll_top;
    screen.scroll_bottom = changes.scroll_bottom;
    screen.scroll_regions = changes.scroll_regions;
    screen.scroll_lines = changes.scroll_lines;
    DisplaySnapshot page;
    // The change counts are kept even without a display, and the screen then has no rows and
    // cursor row -1.
    if (!display_snapshot(page)) return screen;
    screen.rows.resize(page.height);
    for (int y = 0; y < page.height; ++y) {
        std::string& codes = screen.rows[y];
        codes.resize(page.width);
        for (int x = 0; x < page.width; ++x)
            codes[x] = static_cast<char>(page.at(x, y).code);
    }
    screen.cursor_row = page.cursor_y;
    screen.cursor_col = page.cursor_x;
    return screen;
}

// keep_to keeps blanks the cursor has already passed: a row "Name? " with the cursor at column 6
// keeps its space. A row shorter than keep_to comes back whole.
std::string feed_trim(const std::string& row, size_t keep_to) {
    size_t end = row.size();
    while (end > keep_to && (row[end - 1] == ' ' || row[end - 1] == '\0'))
        --end;
    return row.substr(0, end);
}

FeedUpdate feed_update(const FeedScreen& before, const FeedScreen& now) {
    const size_t n = now.rows.size();
    std::vector<std::string> current(n);
    for (size_t i = 0; i < n; ++i)
        current[i] = feed_trim(now.rows[i]);
    // Rows the reader already has, where they are now.
    std::vector<bool> known(n, false);
    // A different row count, a clear since before, or an empty before (the first wait) leaves
    // every row unknown, so the whole screen is written.
    if (before.rows.size() == n && before.clears == now.clears) {
        std::vector<std::string> old(n);
        for (size_t i = 0; i < n; ++i)
            old[i] = feed_trim(before.rows[i]);
        // Unsigned subtraction, so a count that wrapped still gives the number of lines scrolled.
        const uint32_t scrolled = now.scroll_lines - before.scroll_lines;
        if (scrolled == 0) {
            for (size_t i = 0; i < n; ++i)
                known[i] = current[i] == old[i];
        } else if (before.scroll_regions == now.scroll_regions && now.scroll_top >= 1 &&
                   now.scroll_top <= now.scroll_bottom &&
                   static_cast<size_t>(now.scroll_bottom) <= n) {
            // Rows of the region moved up by the lines scrolled; the rest stayed.
            const size_t top = now.scroll_top - 1, bottom = now.scroll_bottom - 1;
            // The counts number rows from 1. With a region of 1 to 25 scrolled by 2, row 0 is
            // compared with old row 2, and rows 23 and 24, which have no old row below them, come
            // out new.
            for (size_t i = 0; i < n; ++i) {
                if (i < top || i > bottom)
                    known[i] = current[i] == old[i];
                else
                    known[i] = i + scrolled <= bottom && current[i] == old[i + scrolled];
            }
        } else {
            known = guess_known(current, old);
        }
    }

    FeedUpdate update;
    // A cursor off the page gives no question. keep is the cursor column, so the question keeps
    // its text up to the cursor, trailing spaces included.
    int q = now.cursor_row >= 0 && static_cast<size_t>(now.cursor_row) < n ? now.cursor_row : -1;
    size_t keep = q >= 0 ? static_cast<size_t>(std::max(0, now.cursor_col)) : 0;
    // A cursor left at the start of a blank row below the question (a key wait after a
    // finished line): the question is the text above it.
    if (q >= 0 && keep == 0 && current[q].empty()) {
        int above = q - 1;
        while (above >= 0 && current[above].empty())
            --above;
        // When every row above is blank, the blank cursor row stays the question and trims to "".
        if (above >= 0) q = above;
    }
    if (q >= 0) {
        update.question = feed_trim(now.rows[q], q == now.cursor_row ? keep : 0);
        // A question that only scrolled or stayed is not news, and lines_lacked then leaves it
        // out.
        update.question_new = !known[q];
    }
    // blank_owed turns a run of blank rows into one blank line, and only between written lines:
    // leading blanks are dropped. Known rows do not cancel it, so a gap before known text still
    // separates the next new line. Rows below the question are written as lines too, because the
    // question always comes last.
    bool blank_owed = false;
    for (size_t i = 0; i < n; ++i) {
        if (static_cast<int>(i) == q) continue;
        if (current[i].empty()) {
            blank_owed = !update.lines.empty();
            continue;
        }
        if (known[i]) continue;
        if (blank_owed) update.lines.emplace_back();
        blank_owed = false;
        update.lines.push_back(current[i]);
    }
    // A blank row between the new text and the question stays.
    if (blank_owed && !update.question.empty() && q > 0 && current[q - 1].empty())
        update.lines.emplace_back();
    return update;
}

// Each byte is mapped on its own, one cell to one character.
std::string feed_text(const std::string& codes, bool ascii) {
    std::string text;
    for (unsigned char c : codes) {
        if (ascii)
            text += cp437_ascii(c);
        else
            text += cp437_glyph(c);
    }
    return text;
}

std::string feed_render(const FeedUpdate& update, bool ascii) {
    std::string text;
    for (const std::string& line : update.lines)
        text += feed_text(line, ascii) + "\n";
    // The question gets no newline, so the answer follows it on the same line.
    return text + feed_text(update.question, ascii);
}

const char* feed_box_question(BoxButtons buttons) {
    return buttons == BoxButtons::ok ? " (Enter) " : " (y/n) ";
}

std::string feed_box_text(const std::string& caption, const std::string& text, BoxButtons buttons) {
    std::vector<std::string> lines = box_text_lines(text);
    // Trailing empty lines are dropped, so the buttons' question ends the last line that has text.
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string written = caption;
    for (const std::string& line : lines)
        written += "\n" + line;
    return written + feed_box_question(buttons);
}

std::string feed_key_name(uint32_t code) {
    const char* name = key_name(code);
    return name ? std::string("[") + name + "]" : "";
}

std::string feed_refused_note(const std::vector<uint32_t>& refused, bool ascii) {
    if (refused.empty()) return "";
    std::string note = "(not accepted:";
    for (size_t i = 0; i < refused.size(); ++i) {
        // key_null_held is reported as code 0, which reads "Ctrl+@" unless key_name names it. Code
        // 1 reads "Ctrl+A", codes 128 to 255 go through the code page mapping, and higher codes
        // without a name become "?".
        const uint32_t code = refused[i] == key_null_held ? 0 : refused[i];
        note += i == 0 ? " " : ", ";
        std::string name = feed_key_name(code);
        if (!name.empty()) {
            note += name;
        } else if (code == ' ') {
            note += "space";
        } else if (code < 32) {
            note += "Ctrl+";
            note += static_cast<char>('@' + code);
        } else if (code < 256) {
            note += feed_text(std::string(1, static_cast<char>(code)), ascii);
        } else {
            note += "?";
        }
    }
    return note + ")";
}

std::string feed_question(const FeedScreen& now, bool ascii) {
    return feed_text(feed_update(FeedScreen{}, now).question, ascii);
}

bool feed_read(TextFeed& feed, bool queue_empty) {
    // A read that finds keys breaks the run of empty reads. In sequence, the first empty read
    // waits; a key typed after it clears previous_read_empty, so the next empty read (the game
    // draining its queue) does not wait, and the empty read after that does.
    if (!queue_empty) {
        feed.previous_read_empty = false;
        return false;
    }
    if (feed.check_refusal) {
        // The key typed at the read before has been handled by now.
        feed.check_refusal = false;
        // A refusal count that changed since feed_key_typed means the line input refused that key,
        // so it is kept for the next wait's note.
        if (front_end_refused_keys() != feed.refused_mark) feed.refused.push_back(feed.last_typed);
    }
    const bool waits = !feed.read_before || feed.previous_read_empty;
    feed.read_before = true;
    feed.previous_read_empty = true;
    return waits;
}

void feed_key_typed(TextFeed& feed, uint32_t code) {
    feed.last_typed = code;
    // Only line input refuses keys; when the game waits for a single key it takes any key, so
    // nothing is checked.
    feed.check_refusal = front_end_waits_for() != GameWaitsFor::key;
    feed.refused_mark = front_end_refused_keys();
    feed.previous_read_empty = false;
}

void feed_answer_taken(TextFeed& feed, const FeedScreen& now) {
    feed.reader_has = now;
}

std::string feed_wait(TextFeed& feed, const FeedScreen& now) {
    std::string text = feed_refused_note(feed.refused, feed.ascii);
    if (!text.empty()) text += "\n";
    // Refused keys are told once and then forgotten. reader_has becomes now, so the next wait
    // reports only what came after.
    feed.refused.clear();
    text += feed_render(feed_update(feed.reader_has, now), feed.ascii);
    feed.reader_has = now;
    return text;
}

namespace {

// The rows the reader lacks, every one ended: the question too, when it is news.
std::string lines_lacked(TextFeed& feed, const FeedScreen& now) {
    FeedUpdate update = feed_update(feed.reader_has, now);
    feed.reader_has = now;
    // Unlike a wait, nothing is left open: a new question becomes an ended line, and a question
    // the reader already has is dropped.
    if (!update.question.empty() && update.question_new) update.lines.push_back(update.question);
    update.question.clear();
    return feed_render(update, feed.ascii);
}

} // namespace

std::string feed_box(TextFeed& feed, const FeedScreen& now, const std::string& caption,
                     const std::string& text, BoxButtons buttons) {
    // The box's own text is the program's, in ASCII.
    return lines_lacked(feed, now) + feed_box_text(caption, text, buttons);
}

// The result is either empty or ends with a newline, since the question is never left open here.
std::string feed_end(TextFeed& feed, const FeedScreen& now) {
    return lines_lacked(feed, now);
}
