// SPDX-License-Identifier: GPL-3.0-or-later
// The flags through which the window, program and host threads cooperate, in one record.
// Each is written whole and re-read on every poll; relaxed ordering suffices for all of them
// (the frame hand-over has its own release/acquire in the frame ring).
//
// The record is process-wide on purpose: signal handlers set the close request, and every thread
// polls the flags without a pointer to pass around. Its storage is constant-initialised, so a
// signal handler may reach it at any moment of the process's life.
#pragma once

#include <atomic>
#include <cstdint>

// Whether the host cycle composes.
enum DisplaySwitch : int32_t {
    display_compose_never = 0,
    display_compose_always = 1,
    display_compose_once_more = -1,
};

// The handshake that keeps the composer away from a page rebuild.
enum ComposerHold : int32_t {
    composer_free = 0,
    composer_hold_asked = 1,   // a page rebuild asks the composer to stand still
    composer_hold_granted = 2, // the composer has answered and stands still
};

// Bit 1 of exit_request: the close request came from a termination signal, which does not wait
// for an open error box.
constexpr uint32_t exit_request_terminate = 2;

struct ProcessFlags {
    // Writer: err_raise, the key side on Pause, host_shutdown. Reader: the program thread after
    // every statement; cleared only by statement_check.
    std::atomic<uint8_t> attention{0};
    // Writer: host_shutdown. Readers: statement_check, line input, the end-of-program wait.
    std::atomic<uint8_t> stop{0};
    // Writer: the end prompt, the No answer of the error dialog, Ctrl+Break. Reader: host_loop.
    std::atomic<uint8_t> end{0};
    // Bit 0 set by the key side on Pause, cleared by the next key. Readers: statement_check and
    // present_frame.
    std::atomic<uint8_t> pause{0};
    // Bit 0: the close request (window, terminal or signal); bit 1: exit_request_terminate.
    // Writer: front_end_request_close / front_end_request_termination. Reader: host_loop,
    // host_shutdown.
    std::atomic<uint32_t> exit_request{0};
    // Bit 0: the program thread has parked. Writer: program_thread_stop. Reader: host_shutdown.
    std::atomic<uint32_t> threads_finished{0};
    // Writers: line input, the end prompt, and the composer (once_more -> never). Reader:
    // host_loop.
    std::atomic<int32_t> display_switch{display_compose_always};
    // Writers: page re-creation (asked, free) and compose_frame (granted).
    std::atomic<int32_t> composer_hold{composer_free};
    // Counts compose cycles; bit 3 is the blink and cursor phase. Writer: host_loop.
    std::atomic<uint32_t> frame_counter{0};
    // Set once the program and host threads run: page rebuilds must take composer_hold from
    // then.
    std::atomic<uint8_t> workers_running{0};
    // Set while the program thread sleeps in a wait that only a key (or the stop) ends, and the
    // page stays as it is. Writer: the key waits. Reader: the host cycle, which may then sleep
    // through the cycles that have nothing to do.
    std::atomic<uint8_t> player_wait{0};
};

inline ProcessFlags& process_flags() {
    static constinit ProcessFlags flags;
    return flags;
}

// Every flag back to its value at load (a Runtime starts from here).
inline void process_flags_reset() {
    ProcessFlags& f = process_flags();
    f.attention = 0;
    f.stop = 0;
    f.end = 0;
    f.pause = 0;
    f.exit_request = 0;
    f.threads_finished = 0;
    f.display_switch = display_compose_always;
    f.composer_hold = composer_free;
    f.frame_counter = 0;
    f.workers_running = 0;
    f.player_wait = 0;
}
