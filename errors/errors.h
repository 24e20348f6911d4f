// Runtime errors are numbers. An ordinary error is only recorded here and reported at the next
// statement check; a critical one shows its box and ends the process on the spot.
#pragma once

#include <atomic>
#include <cstdint>

using ErrorCode = int32_t;

// The error raised and not yet reported (0: none). Writer: err_raise / err_report.
inline std::atomic<ErrorCode> pending_error{0};
// The statement number given to the check that reports the error (0 inside host_delay).
inline std::atomic<uint32_t> error_statement{0};
// How many error boxes are open and waiting for the player. Writer: err_raise / err_report.
// Reader: the shutdown, which a termination signal does not hold up for an absent player.
inline std::atomic<uint32_t> error_boxes_open{0};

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
    return pending_error.load(std::memory_order_relaxed) != 0;
}
