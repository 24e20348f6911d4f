// SPDX-License-Identifier: GPL-3.0-or-later
// Runtime errors are numbers. An ordinary error is only recorded here and reported at the next
// statement check; a critical one shows its box and ends the process on the spot.
#pragma once

#include <atomic>
#include <cstdint>

using ErrorCode = int32_t;

// The error side's record. Process-wide like the flags: err_raise is reached from every thread
// and from the critical path of a fault, without a pointer to pass around.
struct ErrorState {
    // The error raised and not yet reported (0: none). Writer: err_raise / err_report.
    std::atomic<ErrorCode> pending{0};
    // The statement number given to the check that reports the error (0 inside statement_delay).
    std::atomic<uint32_t> statement{0};
    // How many error boxes are open and waiting for the player. Writer: err_raise / err_report.
    // Reader: the shutdown, which a termination signal does not hold up for an absent player.
    std::atomic<uint32_t> boxes_open{0};
};

inline ErrorState& err_state() {
    static constinit ErrorState state;
    return state;
}

// No error pending, no box open (a Runtime starts from here).
inline void err_reset() {
    ErrorState& e = err_state();
    e.pending = 0;
    e.statement = 0;
    e.boxes_open = 0;
}

// Records code as the pending error unless one is already pending (the first wins); 0 or a
// negative code records 5. A code of the immediate critical table shows its box and ends the
// process with exit code 0 instead. Returns the pending code.
ErrorCode err_raise(ErrorCode code);

// What the player chose in the error dialog.
enum class ErrorDecision { resume, end_program };

// Shows the pending error in the error dialog. On resume the error is cleared; on end_program
// it stays pending and the caller ends the program.
ErrorDecision err_report();

// The message text of an ordinary error, "Unprintable error" when the code has none.
const char* err_message(ErrorCode code);

// True while an error is pending: every runtime operation then returns at once.
inline bool err_pending() {
    return err_state().pending.load(std::memory_order_relaxed) != 0;
}
