/*
 * Sets bit 0 of threads_finished, polls stop every 16 ms, then parks through the platform, which
 * may throw.
 */
#include "base/program_thread.h"

#include "base/flags.h"
#include "base/platform.h"

void program_thread_stop() {
    process_flags().threads_finished.fetch_or(1, std::memory_order_relaxed);
    while (!process_flags().stop.load(std::memory_order_relaxed))
        host_sleep(16);
    platform().park_forever();
    __builtin_unreachable();
}
