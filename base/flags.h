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
// 1 compose every cycle, 0 never, -1 once more. Writers: line input, the end prompt, and the
// composer (-1 -> 0). Reader: host_loop.
inline std::atomic<int32_t> display_switch{1};
// 0 free, 1 a page rebuild asks the composer to stand still, 2 the composer has answered.
// Writers: page re-creation (1, 0) and compose_frame (2).
inline std::atomic<int32_t> composer_hold{0};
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
    display_switch = 1;
    composer_hold = 0;
    frame_counter = 0;
    workers_running = 0;
}
