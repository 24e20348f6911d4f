// SPDX-License-Identifier: GPL-3.0-or-later
// A pipe that wakes a thread waiting in poll(): it polls read_fd() beside its own descriptors
// and drains the pipe once woken; any thread, or a signal handler, wakes it. Written once for
// the front ends that wait for a descriptor and something else at the same time. POSIX only.
#pragma once

#include <atomic>

class WakePipe {
  public:
    WakePipe() = default;
    ~WakePipe();
    WakePipe(const WakePipe&) = delete;
    WakePipe& operator=(const WakePipe&) = delete;

    // Opens the pipe (neither end blocks nor is inherited); false with errno set when it cannot.
    bool open();
    // Wakes the waiting thread; does nothing before open(). Async-signal-safe, and never blocks:
    // a full pipe has woken the thread already.
    void wake() const;
    // What the waiting thread polls for POLLIN; -1 before open().
    int read_fd() const { return read_.load(std::memory_order_acquire); }
    // Takes every wake-up so far, so that the next poll waits again.
    void drain() const;

  private:
    std::atomic<int> read_{-1}, write_{-1};
};
