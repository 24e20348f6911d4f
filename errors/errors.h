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

// The error numbers the runtime raises, by name; errors.cpp holds their texts and checks at
// compile time that each named number has one.
enum ErrorNumber : ErrorCode {
    // Ordinary errors: pending until the next statement check, which asks whether to go on.
    error_syntax = 2,
    error_return_without_gosub = 3,
    error_out_of_data = 4,
    error_illegal_function_call = 5,
    error_overflow = 6,
    // Also what TAB and SPC raise for a column outside -32768..32767.
    error_out_of_memory = 7,
    error_invalid_handle = 258,

    // Critical errors: a box, then the end of the process. Each is exhausted storage.
    critical_out_of_stack_space = 256, // the GOSUB stack
    critical_page_storage = 502,       // the page-record pool
    critical_image_storage = 503,      // video memory, a page's cells or palette
    critical_variable_arena = 504,
    critical_sound_storage = 505, // a tone's samples, the tone stream and its blocks
    critical_released_descriptors = 508,
    critical_low_memory_list = 509,
    critical_heap_list = 510,
    critical_temp_list = 511,
    critical_string_heap = 512,
    critical_low_memory_records = 513,
    critical_low_memory_bytes = 514,
    critical_low_memory_area = 515,
    critical_line_snapshot = 516,  // line input's copy of the page it edits
    critical_line_work_page = 517, // line input's work page
};

// Every named number, for the compile-time check of their texts: a new one joins this list.
inline constexpr ErrorNumber error_numbers[] = {
    error_syntax,
    error_return_without_gosub,
    error_out_of_data,
    error_illegal_function_call,
    error_overflow,
    error_out_of_memory,
    error_invalid_handle,
    critical_out_of_stack_space,
    critical_page_storage,
    critical_image_storage,
    critical_variable_arena,
    critical_sound_storage,
    critical_released_descriptors,
    critical_low_memory_list,
    critical_heap_list,
    critical_temp_list,
    critical_string_heap,
    critical_low_memory_records,
    critical_low_memory_bytes,
    critical_low_memory_area,
    critical_line_snapshot,
    critical_line_work_page,
};

// Records code as the pending error unless one is already pending (the first wins); 0 or a
// negative code records 5. A code of the immediate critical table shows its box and ends the
// process with exit code 0 instead. Returns the pending code.
ErrorCode err_raise(ErrorCode code);

// The one way the runtime reports exhausted memory (or any storage that cannot grow): the
// critical error's box, then the end of the process. Never returns.
[[noreturn]] void err_out_of_memory(ErrorNumber critical);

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
