#include "frontends/plain/plain_text.h"

#include "input/key_names.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/cp437.h"

#include <algorithm>
#include <cctype>

namespace {

// The key a bracketed name at text[pos] (the '[') stands for, advancing pos past the ']';
// 0 when there is no such name there.
uint32_t named_key_at(const std::string& text, size_t& pos) {
    const size_t close = text.find(']', pos + 1);
    if (close == std::string::npos) return 0;
    const uint32_t code =
        key_by_name(std::string_view(text).substr(pos + 1, close - pos - 1), true);
    if (code != 0) pos = close + 1;
    return code;
}

// The next key of a line, advancing pos; 0 at its end.
uint32_t next_key(const std::string& line, size_t& pos) {
    if (pos >= line.size()) return 0;
    if (line[pos] == '[') {
        if (const uint32_t code = named_key_at(line, pos)) return code;
    }
    const int code = cp437_from_utf8(line, pos);
    if (code >= 0) return static_cast<uint32_t>(code == 0 ? key_null_held : code);
    // Not a character of the code page: one byte or the whole malformed sequence is one '?'.
    ++pos;
    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80)
        ++pos;
    return '?';
}

// Which rows of current are old rows, moved or not, when the scrolling cannot be counted: the
// alignment that explains the most text, either rows in place or the screen scrolled up by some
// rows (its top rows are old rows that moved up). Blank rows explain nothing.
std::vector<bool> guess_known(const std::vector<std::string>& current,
                              const std::vector<std::string>& old) {
    const size_t n = current.size();
    std::vector<bool> known(n, false);
    size_t best_shift = 0, best_moved = 0;
    int best_score = 0;
    for (size_t i = 0; i < n; ++i)
        best_score += !current[i].empty() && current[i] == old[i];
    for (size_t shift = 1; shift < n; ++shift) {
        size_t moved = 0;
        int score = 0;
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

std::string plain_trim(const std::string& row, size_t keep_to) {
    size_t end = row.size();
    while (end > keep_to && (row[end - 1] == ' ' || row[end - 1] == '\0'))
        --end;
    return row.substr(0, end);
}

PlainUpdate plain_update(const PlainScreen& before, const PlainScreen& now) {
    const size_t n = now.rows.size();
    std::vector<std::string> current(n);
    for (size_t i = 0; i < n; ++i)
        current[i] = plain_trim(now.rows[i]);
    // Rows the reader already has, where they are now.
    std::vector<bool> known(n, false);
    if (before.rows.size() == n && before.clears == now.clears) {
        std::vector<std::string> old(n);
        for (size_t i = 0; i < n; ++i)
            old[i] = plain_trim(before.rows[i]);
        const uint32_t scrolled = now.scroll_lines - before.scroll_lines;
        if (scrolled == 0) {
            for (size_t i = 0; i < n; ++i)
                known[i] = current[i] == old[i];
        } else if (before.scroll_regions == now.scroll_regions && now.scroll_top >= 1 &&
                   now.scroll_top <= now.scroll_bottom &&
                   static_cast<size_t>(now.scroll_bottom) <= n) {
            // Rows of the region moved up by the lines scrolled; the rest stayed.
            const size_t top = now.scroll_top - 1, bottom = now.scroll_bottom - 1;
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

    PlainUpdate update;
    int q = now.cursor_row >= 0 && static_cast<size_t>(now.cursor_row) < n ? now.cursor_row : -1;
    size_t keep = q >= 0 ? static_cast<size_t>(std::max(0, now.cursor_col)) : 0;
    // A cursor left at the start of a blank row below the question (a key wait after a
    // finished line): the question is the text above it.
    if (q >= 0 && keep == 0 && current[q].empty()) {
        int above = q - 1;
        while (above >= 0 && current[above].empty())
            --above;
        if (above >= 0) q = above;
    }
    if (q >= 0) {
        update.question = plain_trim(now.rows[q], q == now.cursor_row ? keep : 0);
        update.question_new = !known[q];
    }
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

std::string plain_text(const std::string& codes, bool ascii) {
    std::string text;
    for (unsigned char c : codes) {
        if (ascii)
            text += cp437_ascii(c);
        else
            text += cp437_glyph(c);
    }
    return text;
}

std::string plain_render(const PlainUpdate& update, bool ascii) {
    std::string text;
    for (const std::string& line : update.lines)
        text += plain_text(line, ascii) + "\n";
    return text + plain_text(update.question, ascii);
}

std::vector<uint32_t> plain_line_keys(const std::string& line, PlainWait wait) {
    std::vector<uint32_t> keys;
    size_t pos = 0;
    if (wait == PlainWait::key) {
        const uint32_t key = next_key(line, pos);
        keys.push_back(key == 0 ? key_enter : key);
        return keys;
    }
    while (const uint32_t key = next_key(line, pos))
        keys.push_back(key);
    // The key after a Pause only ends the pause: a line that ends in one leaves the game paused.
    if (keys.empty() || keys.back() != key_pause) keys.push_back(key_enter);
    return keys;
}

const char* plain_box_question(BoxButtons buttons) {
    return buttons == BoxButtons::ok ? " (Enter) " : " (y/n) ";
}

std::string plain_box_text(const std::string& caption, const std::string& text,
                           BoxButtons buttons) {
    std::vector<std::string> lines = box_text_lines(text);
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    std::string written = caption;
    for (const std::string& line : lines)
        written += "\n" + line;
    return written + plain_box_question(buttons);
}

BoxAnswer plain_box_answer(const std::string& line, BoxButtons buttons) {
    return box_answer_for_key(plain_line_keys(line, PlainWait::key).front(), buttons);
}

std::string plain_key_name(uint32_t code) {
    const char* name = key_name(code);
    return name ? std::string("[") + name + "]" : "";
}

std::string plain_refused_note(const std::vector<uint32_t>& refused, bool ascii) {
    if (refused.empty()) return "";
    std::string note = "(not accepted:";
    for (size_t i = 0; i < refused.size(); ++i) {
        const uint32_t code = refused[i] == key_null_held ? 0 : refused[i];
        note += i == 0 ? " " : ", ";
        std::string name = plain_key_name(code);
        if (!name.empty()) {
            note += name;
        } else if (code == ' ') {
            note += "space";
        } else if (code < 32) {
            note += "Ctrl+";
            note += static_cast<char>('@' + code);
        } else if (code < 256) {
            note += plain_text(std::string(1, static_cast<char>(code)), ascii);
        } else {
            note += "?";
        }
    }
    return note + ")";
}
