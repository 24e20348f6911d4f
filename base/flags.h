// The process-wide flags through which the window, program and host threads cooperate.
// Each is written whole and re-read on every poll; relaxed ordering suffices for all of them
// (the frame hand-over has its own release/acquire in the frame ring).
#pragma once

#include <atomic>
#include <cstdint>

// Writer: err_raise, the key side on Pause, host_shutdown. Reader: the program thread after
// every statement; cleared only by statement_check.
inline std::atomic<uint8_t> attention_flag{0};
// Writer: host_shutdown. Readers: statement_check, line input, the end-of-program wait.
inline std::atomic<uint8_t> stop_flag{0};
// Writer: the end prompt, the No answer of the error dialog, Ctrl+Break. Reader: host_loop.
inline std::atomic<uint8_t> end_flag{0};
// Bit 0 set by the key side on Pause, cleared by the next key. Readers: statement_check and
// present_frame.
inline std::atomic<uint8_t> pause_flag{0};
// Bit 0: the close request (window, terminal or signal). Bit 1: it came from a termination
// signal, which does not wait for an open error box. Writer: the front end or a signal
// handler. Reader: host_loop, host_shutdown.
inline std::atomic<uint32_t> exit_request{0};
constexpr uint32_t exit_request_terminate = 2;
// Bit 0: the program thread has parked. Writer: program_thread_stop. Reader: host_shutdown.
inline std::atomic<uint32_t> threads_finished{0};
// Whether the host cycle composes. Writers: line input, the end prompt, and the composer
// (once_more -> never). Reader: host_loop.
enum DisplaySwitch : int32_t {
    display_compose_never = 0,
    display_compose_always = 1,
    display_compose_once_more = -1,
};
inline std::atomic<int32_t> display_switch{display_compose_always};
// The handshake that keeps the composer away from a page rebuild. Writers: page re-creation
// (asked, free) and compose_frame (granted).
enum ComposerHold : int32_t {
    composer_free = 0,
    composer_hold_asked = 1,   // a page rebuild asks the composer to stand still
    composer_hold_granted = 2, // the composer has answered and stands still
};
inline std::atomic<int32_t> composer_hold{composer_free};
// Counts compose cycles; bit 3 is the blink and cursor phase. Writer: host_loop.
inline std::atomic<uint32_t> frame_counter{0};
// Set once the program and host threads run: page rebuilds must take composer_hold from then.
inline std::atomic<uint8_t> workers_running{0};

// Every flag back to its value at load (tests and the headless runner start runs from here).
inline void process_flags_reset() {
    attention_flag = 0;
    stop_flag = 0;
    end_flag = 0;
    pause_flag = 0;
    exit_request = 0;
    threads_finished = 0;
    display_switch = display_compose_always;
    composer_hold = composer_free;
    frame_counter = 0;
    workers_running = 0;
}
