/*
 * Holds the program thread between statements. statement_check clears the attention flag and
 * sleeps 10 ms at a time while pause or stop is set, parking the thread on stop. It then records
 * the statement number with a pending error and ends the program when the report says so.
 * statement_delay sleeps 9 ms at a time with a check after each, and finishes with one sleep under
 * 10 ms.
 */
#include "protocol/statement.h"

#include "base/flags.h"
#include "base/platform.h"
#include "base/program_thread.h"
#include "errors/errors.h"

void statement_check(uint32_t statement) {
    process_flags().attention.store(0, std::memory_order_relaxed);
    while (process_flags().pause.load(std::memory_order_relaxed) ||
           process_flags().stop.load(std::memory_order_relaxed)) {
        if (process_flags().stop.load(std::memory_order_relaxed)) program_thread_stop();
        host_sleep(10);
    }
    if (err_pending()) {
        err_state().statement.store(statement, std::memory_order_relaxed);
        if (err_report() == ErrorDecision::end_program) {
            process_flags().end.store(1, std::memory_order_relaxed);
            program_thread_stop();
        }
    }
}

void statement_delay(double seconds) {
    int64_t start = clock_ms();
    if (err_pending()) return;
    // Written negated so that NaN is rejected too, since every comparison with NaN is false.
    if (!(seconds >= 0 && seconds <= 2147483.647)) {
        err_raise(error_illegal_function_call);
        return;
    }
    const double target = seconds * 1000;
    int64_t previous = start;
    for (;;) {
        const int64_t now = clock_ms();
        // A clock that went backwards keeps the time already waited.
        if (now - start < 0) start = now - (previous - start);
        previous = now;
        const int64_t elapsed = now - start;
        if (static_cast<double>(elapsed) >= target) return;
        int64_t remaining = static_cast<int64_t>(target - static_cast<double>(elapsed));
        // For example, 5.5 ms left truncates to 5, which is slept once before returning.
        if (remaining < 1) remaining = 1;
        if (remaining < 10) {
            host_sleep(static_cast<int>(remaining));
            return;
        }
        host_sleep(9);
        statement_check(0);
    }
}
