// inp_read_line: entry (page snapshots, targets cleared), the main loop (split the line, check
// the field being typed, wait for a key and handle it), taking back the last character by
// redrawing the line from the snapshot, and the finish on Enter.
#include "input/line_input.h"

#include "base/flags.h"
#include "base/platform.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "screen/print.h"
#include "screen/text_screen.h"
#include "values/rt_string.h"

#include <algorithm>

namespace {

InputVarList vars;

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

} // namespace

InputVarList& inp_vars() {
    return vars;
}

void inp_read_line(int count, int finish_line) {
    if (err_pending()) return;
    count = std::clamp(count, 0, InputVarList::max_entries);

    const int32_t saved_switch = display_switch.exchange(1, std::memory_order_relaxed);
    const int32_t saved_source = txt_source_page_handle();
    LineEditor ed;
    ed.real_page = txt_write_page_handle();
    txt_set_source_page(ed.real_page);
    ed.snapshot = txt_page_snapshot();
    if (ed.snapshot == -1) {
        err_raise(516);
        return;
    }
    ed.work = txt_page_snapshot();
    if (ed.work == -1) {
        err_raise(517);
        return;
    }
    ScreenPage& page = *txt_write_page();
    ed.start = cursor_of(page);

    const uint32_t level = rts_temp_level();
    const bool whole_line = count >= 1 && (vars[1].type_code & inp_type_string) &&
                            (vars[1].type_code & inp_type_whole_line);
    const uint8_t saved_visible = page.cursor_visible;
    page.cursor_visible = 1;
    ed.scratch = rts_new(1, 0);
    for (int i = 1; i <= count; ++i)
        clear_target(vars[i]);

    int fields_shown = 1;
    int pending_tabs = 0;
    for (;;) {
        const LineSplit split = split_line(ed.line, ed.length, count, whole_line);
        bool valid = split.valid;
        if (valid) {
            // A Backspace that removed whole fields clears their targets again, so that the
            // targets always hold the values of the line as it stands.
            for (int i = split.fields + 1; i <= std::min(fields_shown, count); ++i)
                clear_target(vars[i]);
            fields_shown = split.fields;
            if (split.fields <= count)
                valid = check_and_store(vars[split.fields], ed.line + split.last_start,
                                        split.last_length);
        }
        if (!valid) {
            ed.take_back();
            continue;
        }

        // Wait for a key and handle it; only keys that change the line go back to the checks.
        bool waiting = true;
        while (waiting) {
            uint8_t key;
            if (pending_tabs > 0) {
                --pending_tabs;
                key = ' ';
            } else {
                host_sleep(10);
                RtString* k = kbd_inkey();
                const int32_t k_length = k->len;
                key = k_length > 0 ? k->data[0] : 0;
                rts_release_temps(level);
                if (stop_flag.load(std::memory_order_relaxed)) return;
                if (k_length != 1) continue; // nothing typed, or an extended key
            }
            if (stop_flag.load(std::memory_order_relaxed)) return;
            waiting = false;
            switch (key) {
            case 13: { // Enter
                if ((finish_line & 0xFF) && !page.to_console) txt_print(rts_empty(), 1);
                rts_free(ed.scratch);
                page.cursor_visible = saved_visible;
                txt_page_free(ed.snapshot);
                txt_page_free(ed.work);
                if (saved_switch == 0) {
                    display_switch.store(-1, std::memory_order_relaxed);
                    while (display_switch.load(std::memory_order_relaxed) != 0 &&
                           !stop_flag.load(std::memory_order_relaxed))
                        host_sleep(1);
                }
                txt_set_source_page(saved_source);
                return;
            }
            case 8: // Backspace
                if (ed.length == 0)
                    waiting = true;
                else
                    ed.take_back();
                break;
            case 9: pending_tabs = 8 - ed.length % 8; break;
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
        }
    }
}
