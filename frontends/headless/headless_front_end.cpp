// SPDX-License-Identifier: GPL-3.0-or-later
// Key delivery (start, on_read, deliver, the close), the boxes and the transcript.
#include "frontends/headless/headless_front_end.h"

#include "frontends/headless/headless_platform.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "runtime/host.h"
#include "screen/display.h"

#include <cerrno>
#include <cstring>

namespace {

// The page the program writes to, as the transcript shows it.
DisplaySnapshot written_page() {
    DisplaySnapshot page;
    if (!display_snapshot(page, SnapshotOf::write_page)) return DisplaySnapshot{};
    return page;
}

// The print position and the rows.
std::string page_text(const DisplaySnapshot& page) {
    return "row " + std::to_string(page.print_row) + " col " + std::to_string(page.print_col) +
           "\n" + display_text(page);
}

void read_hook(void* ctx) {
    static_cast<HeadlessFrontEnd*>(ctx)->on_read();
}

} // namespace

BoxAnswer HeadlessFrontEnd::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    std::string shown = "=== dialog " + caption + "\n" + text + "\n";
    write(shown);
    // A Break the script types next answers the box, as Ctrl+Break does in every box.
    if (take_script_break()) return box_answer_for_press(key_break, false, buttons);
    if (buttons == BoxButtons::ok) return BoxAnswer::ok;
    return options_.dialog_yes ? BoxAnswer::yes : BoxAnswer::no;
}

KeyboardState HeadlessFrontEnd::keyboard_state() {
    KeyboardState state;
    state.scroll_lock_on = is_held(key_scroll_lock_on);
    state.caps_lock_on = is_held(key_caps_lock);
    state.num_lock_on = is_held(key_num_lock);
    return state;
}

// ---- key delivery ----

void HeadlessFrontEnd::start() {
    kbd_set_read_hook(read_hook, this);
    if (options_.title_polls == 0) deliver_before_start();
    started_ = true;
}

void HeadlessFrontEnd::stop() {
    kbd_set_read_hook(nullptr, nullptr);
}

void HeadlessFrontEnd::on_read() {
    if (screen_owed_) {
        screen_owed_ = false;
        show_screen();
    }
    if (kbd_queue_empty()) {
        // The first key waits for its N empty reads; every later one, and the end of a script
        // that has run out, for two empty reads in a row, so that a loop draining the queue
        // never swallows a script key.
        const bool wanted = first_delivered_ || !script_has_more()
                                ? previous_read_empty_
                                : empty_reads_ == options_.title_polls;
        if (wanted) deliver();
    }
    previous_read_empty_ = kbd_queue_empty();
    if (!first_delivered_ && previous_read_empty_) ++empty_reads_;
}

// Takes the script's next key when it is Break.
bool HeadlessFrontEnd::take_script_break() {
    if (entry_ >= script_.entries.size()) return false;
    const ScriptEntry& entry = script_.entries[entry_];
    if (entry.kind != ScriptEntry::Kind::keys || key_ >= entry.codes.size() ||
        entry.codes[key_] != key_break)
        return false;
    if (++key_ == entry.codes.size()) {
        key_ = 0;
        ++entry_;
    }
    return true;
}

// Whether anything but clock ticks is left: a key to type or a close to request.
bool HeadlessFrontEnd::script_has_more() const {
    for (size_t i = entry_; i < script_.entries.size(); ++i) {
        const ScriptEntry& entry = script_.entries[i];
        if (entry.kind != ScriptEntry::Kind::tick &&
            (entry.kind != ScriptEntry::Kind::keys || !entry.codes.empty())) {
            return true;
        }
    }
    return false;
}

// Moves the script on to its next key and pushes it (printing the screen first when the key
// starts a line), or requests the close when the script asks for it or has run out.
void HeadlessFrontEnd::deliver() {
    using Kind = ScriptEntry::Kind;
    if (closing_) {
        // The program must not run on past the close: its time passes until the host cycle has
        // taken the request and the host has asked it to stop, then it stops at its next check.
        while (!front_end_stopping())
            platform_.sleep_ms(host_cycle_ms);
        return;
    }
    while (entry_ < script_.entries.size()) {
        const ScriptEntry& entry = script_.entries[entry_];
        if (entry.kind == Kind::tick) {
            platform_.advance_wall_clock(entry.seconds);
            ++entry_;
            continue;
        }
        if (entry.kind == Kind::close) {
            ++entry_;
            request_close();
            return;
        }
        if (key_ == 0 && entry.kind == Kind::word) {
            word_codes_.clear();
            for (char c : script_asked_word(cursor_row_codes())) {
                word_codes_.push_back(static_cast<uint8_t>(c));
            }
            word_codes_.push_back(key_enter);
        }
        const std::vector<uint32_t>& codes = entry.kind == Kind::word ? word_codes_ : entry.codes;
        if (codes.empty()) {
            ++entry_;
            continue;
        }
        if (key_ == 0) {
            // A key queued before the program starts has its screen shown at the read that
            // takes it.
            if (started_) {
                show_screen();
            } else {
                screen_owed_ = true;
            }
        }
        first_delivered_ = true;
        key_type(codes[key_]);
        if (++key_ == codes.size()) {
            key_ = 0;
            ++entry_;
        }
        return;
    }
    first_delivered_ = true;
    request_close();
}

// With no title polls the first key is already queued when the program starts (the wall clock
// moved on first by any @tick before it). A close or an empty script waits for the first read
// instead, so that the program is stopped at a point that does not depend on the scheduler.
void HeadlessFrontEnd::deliver_before_start() {
    using Kind = ScriptEntry::Kind;
    while (entry_ < script_.entries.size()) {
        const ScriptEntry& entry = script_.entries[entry_];
        if (entry.kind == Kind::tick) {
            platform_.advance_wall_clock(entry.seconds);
        } else if (entry.kind == Kind::word || !entry.codes.empty()) {
            deliver();
            return;
        } else if (entry.kind == Kind::close) {
            return;
        }
        ++entry_;
    }
}

void HeadlessFrontEnd::request_close() {
    closing_ = true;
    front_end_request_close();
    if (platform_.on_program_thread()) deliver();
}

// ---- the transcript ----

void HeadlessFrontEnd::write(const std::string& text) {
    std::lock_guard<std::mutex> hold(output_lock_);
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() && write_error_ == 0)
        write_error_ = errno != 0 ? errno : EIO;
}

// The screen at the read that takes a line's first key.
void HeadlessFrontEnd::show_screen() {
    write("=== screen " + std::to_string(++screens_) + " " + page_text(written_page()));
}

// The codes of the cursor's row (blanks for code 0), where a question asks for its word.
std::string HeadlessFrontEnd::cursor_row_codes() const {
    const DisplaySnapshot page = written_page();
    std::string row;
    const int y = page.print_row - 1;
    if (y < 0 || y >= page.height) return row;
    for (int x = 0; x < page.width; ++x) {
        const uint8_t code = page.at(x, y).code;
        row += static_cast<char>(code == 0 ? ' ' : code);
    }
    return row;
}

int HeadlessFrontEnd::finish(int code) {
    write("=== final " + page_text(written_page()) + "=== exit " + std::to_string(code) + "\n");
    int write_error = 0;
    {
        std::lock_guard<std::mutex> hold_output(output_lock_);
        if (std::fflush(out_) != 0 && write_error_ == 0) write_error_ = errno;
        write_error = write_error_;
    }
    if (write_error != 0) {
        // A transcript cut short must not pass for the game's own end.
        std::fprintf(stderr, "risen-headless: the transcript could not be written: %s\n",
                     std::strerror(write_error));
        return 2;
    }
    return code;
}
