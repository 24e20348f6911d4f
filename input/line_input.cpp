// SPDX-License-Identifier: GPL-3.0-or-later
// inp_read_line: entry (begin_line: page snapshots, targets cleared), the main loop
// (line_is_valid: split the line, check the field being typed; next_key and handle_key), taking
// back the last character by redrawing the line from the snapshot, and the finish on Enter
// (finish_input).
#include "input/line_input.h"

#include "base/flags.h"
#include "base/platform.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "screen/display_watch.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "values/rt_string.h"

#include <algorithm>
#include <atomic>

namespace {

InputVarList vars;

// What a front end may ask from another thread while a line is read.
struct LineInputActivity {
    std::atomic<LineKind> kind{LineKind::none};
    std::atomic<uint32_t> refused{0};
};
LineInputActivity activity;

// A line of numbers when every target is one; a line without targets still takes text.
LineKind kind_of_line(int count) {
    if (count == 0) return LineKind::text;
    for (int i = 1; i <= count; ++i)
        if (vars[i].type_code & inp_type_string) return LineKind::text;
    return LineKind::numbers;
}

struct ReadingLine {
    explicit ReadingLine(int count) {
        activity.kind.store(kind_of_line(count), std::memory_order_relaxed);
    }
    ~ReadingLine() { activity.kind.store(LineKind::none, std::memory_order_relaxed); }
};

constexpr int32_t max_line = 255;

// Where the fields of a line lie; a quoted field's text lies between its quotes, so every field
// is one run of the line.
struct LineSplit {
    bool valid = true;
    int fields = 1;
    int32_t last_start = 0, last_length = 0;
};

// Splits at commas outside quotes (unless whole-line mode is on). Too many fields, or anything
// but a comma after a closing quote, makes the line invalid.
LineSplit split_line(const uint8_t* line, int32_t length, int count, bool whole_line) {
    enum { plain, quoted, after_quote } state = plain;
    LineSplit s;
    bool at_field_start = true;
    for (int32_t k = 0; k < length; ++k) {
        const uint8_t c = line[k];
        if (state == quoted) {
            if (c == '"')
                state = after_quote;
            else
                ++s.last_length;
            continue;
        }
        if (c == ',' && !whole_line) {
            if (s.fields >= count) return {false};
            ++s.fields;
            s.last_start = k + 1;
            s.last_length = 0;
            at_field_start = true;
            state = plain;
            continue;
        }
        if (state == after_quote) return {false};
        if (c == '"' && at_field_start && !whole_line) {
            state = quoted;
            s.last_start = k + 1;
            at_field_start = false;
            continue;
        }
        at_field_start = false;
        ++s.last_length;
    }
    return s;
}

void store_number(const InputVar& v, const FieldCheck& r) {
    const uint32_t size = v.type_code & inp_type_size_mask;
    if (v.type_code & inp_type_float) {
        switch (size) {
        case 32: *static_cast<float*>(v.target) = static_cast<float>(r.real); break;
        case 64: *static_cast<double*>(v.target) = static_cast<double>(r.real); break;
        case 256: *static_cast<long double*>(v.target) = r.real; break;
        }
        return;
    }
    switch (size) {
    case 8: *static_cast<uint8_t*>(v.target) = static_cast<uint8_t>(r.bits); break;
    case 16: *static_cast<uint16_t*>(v.target) = static_cast<uint16_t>(r.bits); break;
    case 32: *static_cast<uint32_t*>(v.target) = static_cast<uint32_t>(r.bits); break;
    case 64: *static_cast<uint64_t*>(v.target) = r.bits; break;
    }
}

// A fixed-length string is filled with spaces, another string emptied, a number set to 0.
void clear_target(const InputVar& v) {
    if (v.type_code & inp_type_untouched || v.target == nullptr) return;
    if (v.type_code & inp_type_string)
        rts_assign(static_cast<RtString*>(v.target), rts_empty());
    else
        store_number(v, FieldCheck{true, 0, 0});
}

// Checks the field being typed against its target and, when it is valid, stores it.
bool check_and_store(const InputVar& v, const uint8_t* field, int32_t length) {
    if (v.type_code & inp_type_string) {
        auto* target = static_cast<RtString*>(v.target);
        if (target == nullptr) return true;
        if (target->is_fixed && target->len < length) return false;
        if (!(v.type_code & inp_type_untouched))
            rts_assign(target, rts_from_bytes(reinterpret_cast<const char*>(field), length));
        return true;
    }
    const FieldCheck r = inp_check_field(field, length, v.type_code);
    if (!r.valid) return false;
    if (!(v.type_code & inp_type_untouched) && v.target != nullptr) store_number(v, r);
    return true;
}

struct Cursor {
    int16_t col, row;
    uint8_t pending_wrap;
};

Cursor cursor_of(const ScreenPage& p) {
    return {p.cursor_col, p.cursor_row, p.pending_wrap};
}

void set_cursor(ScreenPage& p, Cursor c) {
    p.cursor_col = c.col;
    p.cursor_row = c.row;
    p.pending_wrap = c.pending_wrap;
}

// The state of one call.
struct LineEditor {
    uint8_t line[max_line + 1];
    int32_t length = 0;
    int32_t real_page = 0, snapshot = 0, work = 0;
    Cursor start{};
    RtString* scratch = nullptr; // one character, for echoing
    ScreenPage* page = nullptr;  // the write page at entry
    int count = 0;
    bool whole_line = false;
    uint32_t level = 0; // the temporaries above it are the keyboard's, released after each poll
    int fields_shown = 1;
    int pending_tabs = 0;  // spaces still owed for a Tab
    bool unsettled = true; // the screen changed (the prompt, an echo) since the display heard
    // What the finish puts back.
    int32_t saved_switch = 0, saved_source = 0;
    uint8_t saved_visible = 0;

    void print_char(uint8_t c) {
        scratch->data[0] = c;
        txt_print(scratch, 0);
    }

    // Drops the last character and redraws the whole line on a fresh copy of the page as it was
    // at entry, so that wrapping and scrolling come out exactly as they did while typing.
    void take_back() {
        --length;
        txt_page_copy(snapshot, work);
        txt_set_write_page(work);
        set_cursor(*txt_write_page(), start);
        for (int32_t k = 0; k < length; ++k)
            print_char(line[k]);
        txt_set_write_page(real_page);
        txt_page_copy(work, real_page);
        set_cursor(*txt_write_page(), cursor_of(*txt_page_from_handle(work)));
    }
};

// Entry: the display is composed every cycle while the line is typed, the source page follows
// the write page, two copies of the page (the snapshot to redraw from and a work page) are made,
// the cursor is shown and the targets cleared. False after error 516 or 517.
bool begin_line(LineEditor& ed, int count) {
    ed.saved_switch =
        process_flags().display_switch.exchange(display_compose_always, std::memory_order_relaxed);
    ed.saved_source = txt_source_page_handle();
    ed.real_page = txt_write_page_handle();
    txt_set_source_page(ed.real_page);
    ed.snapshot = txt_page_snapshot();
    if (ed.snapshot == -1) {
        err_out_of_memory(critical_line_snapshot);
        return false;
    }
    ed.work = txt_page_snapshot();
    if (ed.work == -1) {
        err_out_of_memory(critical_line_work_page);
        return false;
    }
    ed.page = txt_write_page();
    ed.start = cursor_of(*ed.page);

    ed.level = rts_temp_level();
    ed.count = count;
    ed.whole_line = count >= 1 && (vars[1].type_code & inp_type_string) &&
                    (vars[1].type_code & inp_type_whole_line);
    ed.saved_visible = ed.page->cursor_visible;
    ed.page->cursor_visible = 1;
    ed.scratch = rts_new(1, 0);
    for (int i = 1; i <= count; ++i)
        clear_target(vars[i]);
    return true;
}

// Splits the line and checks the field being typed, which is stored when valid.
bool line_is_valid(LineEditor& ed) {
    const LineSplit split = split_line(ed.line, ed.length, ed.count, ed.whole_line);
    if (!split.valid) return false;
    // A Backspace that removed whole fields clears their targets again, so that the targets
    // always hold the values of the line as it stands.
    for (int i = split.fields + 1; i <= std::min(ed.fields_shown, ed.count); ++i)
        clear_target(vars[i]);
    ed.fields_shown = split.fields;
    if (split.fields > ed.count) return true;
    return check_and_store(vars[split.fields], ed.line + split.last_start, split.last_length);
}

// The next key: a space owed by a Tab, else the next one-byte key, read as a poll every 10 ms
// would read it (a key ends the wait at once). False as soon as the stop flag is seen.
bool next_key(LineEditor& ed, uint8_t& key) {
    int empty_polls = 0;
    for (;;) {
        if (ed.pending_tabs > 0) {
            --ed.pending_tabs;
            key = ' ';
        } else {
            // What the last key changed (its echo) is shown now, not at the next composing.
            if (ed.unsettled) display_settled();
            ed.unsettled = false;
            kbd_wait_poll(empty_polls);
            RtString* k = kbd_inkey();
            const int32_t k_length = k->len;
            key = k_length > 0 ? k->data[0] : 0;
            rts_release_temps(ed.level);
            if (process_flags().stop.load(std::memory_order_relaxed)) return false;
            empty_polls = k_length == 0 ? empty_polls + 1 : 0;
            if (k_length != 1) continue; // nothing typed, or an extended key
        }
        ed.unsettled = true;
        return !process_flags().stop.load(std::memory_order_relaxed);
    }
}

enum class KeyOutcome { next_key, check_line, enter };

// Edits the line by one key. A Backspace on an empty line waits for the next key; every other
// key but Enter goes back to the checks.
KeyOutcome handle_key(LineEditor& ed, uint8_t key) {
    switch (key) {
    case key_enter: return KeyOutcome::enter;
    case key_backspace:
        if (ed.length == 0) return KeyOutcome::next_key;
        ed.take_back();
        break;
    case key_tab: ed.pending_tabs = 8 - ed.length % 8; break;
    case 7: ed.print_char(7); break; // the bell: heard, not typed
    case 10:
    case 11:
    case 12:
    case 28:
    case 29:
    case 30:
    case 31: break;
    default:
        if (ed.length >= max_line) break;
        ed.line[ed.length++] = key;
        ed.print_char(key);
        break;
    }
    return KeyOutcome::check_line;
}

// The finish on Enter: the line ended on the screen when asked, the page copies released, the
// cursor and source page put back. A display that was not composed before is composed once
// more, and the line waits until the composer has done so.
void finish_input(LineEditor& ed, int finish_line) {
    if ((finish_line & 0xFF) && !ed.page->to_console) txt_print(rts_empty(), 1);
    rts_free(ed.scratch);
    ed.page->cursor_visible = ed.saved_visible;
    txt_page_free(ed.snapshot);
    txt_page_free(ed.work);
    if (ed.saved_switch == display_compose_never) {
        process_flags().display_switch.store(display_compose_once_more, std::memory_order_relaxed);
        while (process_flags().display_switch.load(std::memory_order_relaxed) !=
                   display_compose_never &&
               !process_flags().stop.load(std::memory_order_relaxed))
            host_sleep(1);
    }
    txt_set_source_page(ed.saved_source);
}

} // namespace

LineKind inp_line_kind() {
    return activity.kind.load(std::memory_order_relaxed);
}

uint32_t inp_refused_keys() {
    return activity.refused.load(std::memory_order_relaxed);
}

InputVarList& inp_vars() {
    return vars;
}

void inp_reset() {
    vars = InputVarList{};
    activity.kind.store(LineKind::none, std::memory_order_relaxed);
    activity.refused.store(0, std::memory_order_relaxed);
}

void inp_read_line(int count, int finish_line) {
    if (err_pending()) return;
    count = std::clamp(count, 0, InputVarList::max_entries);
    LineEditor ed;
    const ReadingLine reading(count);
    if (!begin_line(ed, count)) return;
    for (;;) {
        if (!line_is_valid(ed)) {
            activity.refused.fetch_add(1, std::memory_order_relaxed);
            ed.take_back();
            continue;
        }
        KeyOutcome outcome;
        do {
            uint8_t key;
            if (!next_key(ed, key)) return;
            outcome = handle_key(ed, key);
        } while (outcome == KeyOutcome::next_key);
        if (outcome == KeyOutcome::enter) {
            finish_input(ed, finish_line);
            return;
        }
    }
}
