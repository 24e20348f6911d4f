// SPDX-License-Identifier: GPL-3.0-or-later
#include "frontends/headless/headless_host.h"

#include "base/os.h"
#include "runtime/runtime.h"
#include "sound/silent_audio.h"

#include <chrono>
#include <cstdlib>
#include <thread>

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

void HeadlessRun::exit_process(int code) {
    std::unique_lock<std::mutex> hold(lock_);
    if (exiting_) {
        // Someone else is ending the run; this thread only has to get out of the way.
        hold.unlock();
        park_forever();
    }
    exiting_ = true;
    exit_code_ = code;
    if (!on_program_thread() && platform_.program_thread.load() != std::thread::id()) {
        // The final screen is read once the program thread has parked (it does so right after
        // the stop it was waiting for); a stuck program still gets its screen shown.
        changed_.wait_for(hold, std::chrono::seconds(10), [&] { return parked_ || program_gone_; });
    }
    hold.unlock();

    code = front_end_.finish(code);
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

// ---- the run ----

int HeadlessRun::run(ProgramEntry program) {
    static SilentAudio silent;
    Runtime runtime(platform_, silent);
    runtime_ = &runtime;
    runtime.start(&front_end_);
    front_end_.start();

    std::thread program_thread([this, program] {
        platform_.program_thread.store(std::this_thread::get_id());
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
    front_end_.stop();
    return code;
}

int headless_run(const Script& script, const HeadlessOptions& options, ProgramEntry program,
                 FILE* out, bool in_process) {
    HeadlessRun run(script, options, out, in_process);
    return run.run(program);
}
