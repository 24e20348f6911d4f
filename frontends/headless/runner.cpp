// SPDX-License-Identifier: GPL-3.0-or-later
// The headless run: HeadlessPlatform (the virtual world), the silent audio device, HeadlessRun (key
// delivery on every read of the key queue, the transcript, the host side) and headless_run.
//
// Threads: the program thread runs the program and, inside its reads of the key queue, the
// key delivery. Its sleeps move the virtual clock, and every 16 ms of it they run the host
// cycle, the same one the real host runs on real time: the sound is fed, the cycle's checks
// see a close request or the program's end, all at points of the program's own time, so that
// every run is the same run. The calling thread is the window thread (its front end's run())
// and then the host thread's end: it blocks until the cycle has asked for the shutdown and
// carries it out, so virtual sleeps never make it spin.
#include "frontends/headless/runner.h"

#include "base/os.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "input/keys.h"
#include "runtime/front_end.h"
#include "runtime/runtime.h"
#include "screen/display.h"
#include "sound/audio_device.h"
#include "sound/silent_audio.h"
#include "sound/sound.h"
#include "values/rt_string.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

class HeadlessRun;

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

// The seam's side: message boxes go to the transcript; no key is ever held.
class HeadlessFrontEnd : public FrontEnd {
  public:
    explicit HeadlessFrontEnd(HeadlessRun& run) : run_(run) {}
    bool open() override { return true; }
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    // Keys come at the program's reads of the key queue, so there is no loop to run.
    void run() override {}
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    // The lock keys are as the script's keys left them; no modifier is ever held.
    KeyboardState keyboard_state() override;

  private:
    HeadlessRun& run_;
};

class HeadlessPlatform : public VirtualPlatform {
  public:
    explicit HeadlessPlatform(HeadlessRun& run) : run_(run) { record_sleeps = false; }
    void sleep_ms(int ms) override;
    bool local_time(LocalTime& out) override;
    BoxAnswer message_box(const std::string& caption, const std::string& text,
                          BoxButtons buttons) override;
    KeyboardState keyboard_state() override;
    [[noreturn]] void exit_process(int code) override;
    [[noreturn]] void park_forever() override;

  private:
    HeadlessRun& run_;
};

class HeadlessRun {
  public:
    HeadlessRun(const Script& script, const HeadlessOptions& options, FILE* out, bool in_process)
        : script_(script), options_(options), out_(out), in_process_(in_process),
          wall_seconds_(options.clock_seconds), platform_(*this) {}

    int run(ProgramEntry program);

    // Called by every read of the key queue, on the program thread.
    void on_read();
    // The platform's side.
    void on_sleep();
    bool local_time(LocalTime& out);
    BoxAnswer message_box(const std::string& caption, const std::string& text, BoxButtons buttons);
    KeyboardState keyboard_state() { return front_end_.keyboard_state(); }
    [[noreturn]] void exit_process(int code);
    [[noreturn]] void park_forever();

  private:
    void deliver();
    void deliver_before_start();
    void request_close();
    void cycles_until(int64_t now_ms);
    void wake_host();
    void host_side();
    bool script_has_more() const;
    bool on_program_thread() const { return std::this_thread::get_id() == program_id_.load(); }

    void write(const std::string& text);
    void show_screen();
    std::string cursor_row_codes() const;

    const Script& script_;
    const HeadlessOptions options_;
    FILE* out_;
    const bool in_process_;

    // Key delivery: touched only on the program thread (and before it starts).
    size_t entry_ = 0;
    size_t key_ = 0;
    std::vector<uint32_t> word_codes_;
    bool first_delivered_ = false;
    int empty_reads_ = 0;
    bool previous_read_empty_ = false;
    bool screen_owed_ = false;
    bool closing_ = false;
    bool started_ = false;
    int screens_ = 0;

    std::atomic<int> wall_seconds_;

    // The host cycle on the virtual clock (program thread only): when the next one is due, and
    // whether one has asked for the shutdown (no cycle runs after it).
    int64_t next_cycle_ms_ = host_cycle_ms;
    bool cycles_ended_ = false;

    // The host side's wake-ups and the program thread's end.
    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<bool> host_wanted_{false};
    bool parked_ = false;
    bool program_gone_ = false;
    bool exiting_ = false;
    int exit_code_ = 0;
    std::atomic<std::thread::id> program_id_{};

    std::mutex output_lock_;
    // The first failed write's errno (a closed pipe, a full disk); 0 while all is well.
    int write_error_ = 0;
    HeadlessPlatform platform_;
    HeadlessFrontEnd front_end_{*this};
    HostCycle cycle_{&front_end_};
    Runtime* runtime_ = nullptr;
};

// ---- the platform ----

void HeadlessPlatform::sleep_ms(int ms) {
    now_ms.fetch_add(ms < 0 ? 0 : ms, std::memory_order_relaxed);
    run_.on_sleep();
}

bool HeadlessPlatform::local_time(LocalTime& out) {
    return run_.local_time(out);
}

BoxAnswer HeadlessFrontEnd::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    return run_.message_box(caption, text, buttons);
}

BoxAnswer HeadlessPlatform::message_box(const std::string& caption, const std::string& text,
                                        BoxButtons buttons) {
    return run_.message_box(caption, text, buttons);
}

KeyboardState HeadlessFrontEnd::keyboard_state() {
    KeyboardState state;
    state.scroll_lock_on = is_held(key_scroll_lock_on);
    state.caps_lock_on = is_held(key_caps_lock);
    state.num_lock_on = is_held(key_num_lock);
    return state;
}

KeyboardState HeadlessPlatform::keyboard_state() {
    return run_.keyboard_state();
}

void HeadlessPlatform::exit_process(int code) {
    run_.exit_process(code);
}

void HeadlessPlatform::park_forever() {
    run_.park_forever();
}

// ---- key delivery ----

void read_hook(void* ctx) {
    static_cast<HeadlessRun*>(ctx)->on_read();
}

void HeadlessRun::on_read() {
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

// Whether anything but clock ticks is left: a key to type or a close to request.
bool HeadlessRun::script_has_more() const {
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
void HeadlessRun::deliver() {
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
            wall_seconds_ = (wall_seconds_ + entry.seconds) % 86400;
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
void HeadlessRun::deliver_before_start() {
    using Kind = ScriptEntry::Kind;
    while (entry_ < script_.entries.size()) {
        const ScriptEntry& entry = script_.entries[entry_];
        if (entry.kind == Kind::tick) {
            wall_seconds_ = (wall_seconds_ + entry.seconds) % 86400;
        } else if (entry.kind == Kind::word || !entry.codes.empty()) {
            deliver();
            return;
        } else if (entry.kind == Kind::close) {
            return;
        }
        ++entry_;
    }
}

void HeadlessRun::request_close() {
    closing_ = true;
    front_end_request_close();
    if (on_program_thread()) deliver();
}

// ---- the host side ----

void HeadlessRun::wake_host() {
    if (host_wanted_.exchange(true, std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> hold(lock_);
    changed_.notify_all();
}

void HeadlessRun::on_sleep() {
    if (!on_program_thread()) {
        // The host side waits only in shutdown, for the program thread to stop: a short real
        // pause lets that thread run instead of spinning against it.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        return;
    }
    if (!cycles_ended_) {
        cycles_until(platform_.clock_ms());
        return;
    }
    // The shutdown has been asked for: the program waits for the host's stop instead of
    // spinning through its sleeps.
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait_for(hold, std::chrono::milliseconds(1), [] { return front_end_stopping(); });
}

// Every cycle due by now_ms, in order, as the host thread would have run them while the
// program slept; the one that asks for the shutdown wakes the host side and is the last.
void HeadlessRun::cycles_until(int64_t now_ms) {
    while (now_ms >= next_cycle_ms_) {
        next_cycle_ms_ += host_cycle_ms;
        if (!cycle_.step()) {
            cycles_ended_ = true;
            wake_host();
            return;
        }
    }
}

// The host thread's part after its cycles: it waits for the cycle that asks for the shutdown
// (or for the program thread to have ended the run itself) and shuts down.
void HeadlessRun::host_side() {
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(
            hold, [&] { return host_wanted_.load(std::memory_order_relaxed) || program_gone_; });
        if (program_gone_) return;
    }
    runtime_->shut_down();
}

bool HeadlessRun::local_time(LocalTime& out) {
    const int seconds = wall_seconds_.load(std::memory_order_relaxed);
    out = {seconds / 3600, seconds / 60 % 60, seconds % 60};
    return true;
}

BoxAnswer HeadlessRun::message_box(const std::string& caption, const std::string& text,
                                   BoxButtons buttons) {
    std::string shown = "=== dialog " + caption + "\n" + text + "\n";
    write(shown);
    if (buttons == BoxButtons::ok) return BoxAnswer::ok;
    return options_.dialog_yes ? BoxAnswer::yes : BoxAnswer::no;
}

void HeadlessRun::exit_process(int code) {
    std::unique_lock<std::mutex> hold(lock_);
    if (exiting_) {
        // Someone else is ending the run; this thread only has to get out of the way.
        hold.unlock();
        park_forever();
    }
    exiting_ = true;
    exit_code_ = code;
    if (!on_program_thread() && program_id_.load() != std::thread::id()) {
        // The final screen is read once the program thread has parked (it does so right after
        // the stop it was waiting for); a stuck program still gets its screen shown.
        changed_.wait_for(hold, std::chrono::seconds(10), [&] { return parked_ || program_gone_; });
    }
    hold.unlock();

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
        code = 2;
    }
    if (!in_process_) std::_Exit(code);
    throw ProcessExit{code};
}

void HeadlessRun::park_forever() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (on_program_thread()) parked_ = true;
        changed_.notify_all();
    }
    if (in_process_) throw ThreadParked{};
    os_sleep_forever();
}

// ---- the transcript ----

void HeadlessRun::write(const std::string& text) {
    std::lock_guard<std::mutex> hold(output_lock_);
    if (std::fwrite(text.data(), 1, text.size(), out_) != text.size() && write_error_ == 0)
        write_error_ = errno != 0 ? errno : EIO;
}

// The screen at the read that takes a line's first key.
void HeadlessRun::show_screen() {
    write("=== screen " + std::to_string(++screens_) + " " + page_text(written_page()));
}

// The codes of the cursor's row (blanks for code 0), where a question asks for its word.
std::string HeadlessRun::cursor_row_codes() const {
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

// ---- the run ----

int HeadlessRun::run(ProgramEntry program) {
    static SilentAudio silent;
    Runtime runtime(platform_, silent);
    runtime_ = &runtime;
    runtime.start(&front_end_);
    kbd_set_read_hook(read_hook, this);

    if (options_.title_polls == 0) deliver_before_start();
    started_ = true;

    std::thread program_thread([this, program] {
        program_id_.store(std::this_thread::get_id());
        try {
            runtime_->run_program(program);
        } catch (const ThreadParked&) {
        } catch (const ProcessExit&) {
        }
        std::lock_guard<std::mutex> hold(lock_);
        program_gone_ = true;
        changed_.notify_all();
    });
    // workers_running stays 0: the composer's step runs on the program thread itself here, so
    // a page rebuild must not wait for its answer to composer_hold.

    front_end_.run();
    int code = 0;
    try {
        host_side();
        // The program thread ended the run itself (a critical error).
        code = exit_code_;
    } catch (const ProcessExit& exit) {
        code = exit.code;
    } catch (const ThreadParked&) {
        // The program thread was ending the run at the same moment.
        code = exit_code_;
    }
    program_thread.join();
    kbd_set_read_hook(nullptr, nullptr);
    return code;
}

} // namespace

int headless_run(const Script& script, const HeadlessOptions& options, ProgramEntry program,
                 FILE* out, bool in_process) {
    HeadlessRun run(script, options, out, in_process);
    return run.run(program);
}
