// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the runtime does to the world outside the process goes through Platform, so that
// tests and the headless runner can put a virtual world in its place.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

enum class BoxButtons { ok, yes_no };
enum class BoxAnswer { ok, yes, no, failed };

// The operating system's keyboard state: toggled locks and held modifier keys.
struct KeyboardState {
    bool scroll_lock_on = false, caps_lock_on = false, num_lock_on = false;
    bool scroll_lock_held = false;
    bool left_shift = false, right_shift = false;
    bool left_ctrl = false, right_ctrl = false;
    bool left_alt = false, right_alt = false;
};

// What a thread may wait for while other threads make it come true: they call wake() after
// each change, so that a wait on it ends at once instead of at its time limit.
struct WakeSignal {
    std::mutex lock;
    std::condition_variable changed;
    void wake() {
        // Taken and let go: a waiter between its test and its wait cannot miss the notify.
        { std::lock_guard<std::mutex> hold(lock); }
        changed.notify_all();
    }
};

// The process's exit codes.
enum ExitCode : int {
    exit_ok = 0,
    // The front end cannot run here (it said why on standard error).
    exit_cannot_open = 1,
    // No audio output device, or no context on it.
    exit_no_audio_device = 111,
    exit_no_audio_context = 222,
    // The composer found the slot it was about to write still holding a frame.
    exit_frame_slot_busy = 9090,
    // A second Runtime was made while one is alive.
    exit_second_runtime = 70,
};

struct LocalTime {
    int hour = 0, minute = 0, second = 0;
};

class Platform {
  public:
    virtual ~Platform() = default;
    // Milliseconds since the process started; never goes backwards on the real platform.
    virtual int64_t clock_ms() = 0;
    // Sleeps ms milliseconds; 0 gives up the rest of the time slice.
    virtual void sleep_ms(int ms) = 0;
    // Sleeps until ready() holds or ms milliseconds have passed, woken by signal.wake() to look
    // again; ready() must read state that is changed before wake() is called.
    virtual void wait_ms(int ms, WakeSignal& signal, bool (*ready)()) = 0;
    // The local time of day; false when the clock or the conversion fails.
    virtual bool local_time(LocalTime& out) = 0;
    // A modal message box; blocks the calling thread only.
    virtual BoxAnswer message_box(const std::string& caption, const std::string& text,
                                  BoxButtons buttons) = 0;
    virtual KeyboardState keyboard_state() = 0;
    // Full path of the program file; empty when unknown.
    virtual std::string program_path() = 0;
    virtual bool change_directory(const std::string& path) = 0;
    // Ends the process at once, running no destructors or atexit handlers.
    //
    // Contract for every caller, and for runtime code on any path that can reach this or
    // park_forever (err_raise, statement_check, program_thread_stop, the shutdown): a platform
    // may end the call by throwing instead (the virtual platform and the headless runner in
    // process throw ProcessExit and ThreadParked, base/platform_virtual.h), so that a test or an
    // in-process run can watch the end and join the thread. Such a path holds nothing that only
    // a normal return would release (RAII only), is not noexcept, and catches no exception it
    // does not rethrow. Only a thread's entry catches it (the runner's program thread and the
    // thread that called headless_run, a test's own threads); the game never sees it.
    [[noreturn]] virtual void exit_process(int code) = 0;
    // Start-up, once: standard streams left closed are filled (a later message to standard
    // error must not land in a file the process opened), and the system's own requests to end
    // the process call request_close, which must be safe to call from a signal handler.
    virtual void start_process(void (*request_close)()) { (void)request_close; }
    // Parks the calling thread for good (the process ends around it). May throw instead, as
    // exit_process may (see there): the virtual platform throws ThreadParked, so that a test
    // can watch a thread stop.
    [[noreturn]] virtual void park_forever() = 0;
};

// What a platform or front end does with a box it cannot show: the caption and text go to
// standard error, so that the player still reads them, and the answer is BoxAnswer::failed. No
// one answered, so nothing is decided for the player: an error's question then lets the game go
// on, as a box that failed to open always does.
BoxAnswer message_box_fallback(const std::string& caption, const std::string& text);

// The platform in use: the operating system alone (PosixPlatform or WindowsPlatform) unless start-up, a test or
// the headless runner installed another; nullptr puts it back.
Platform& platform();
void platform_install(Platform* p);

// Shorthands for the calls made on every wait.
inline int64_t clock_ms() {
    return platform().clock_ms();
}
inline void host_sleep(int ms) {
    platform().sleep_ms(ms);
}
