// SPDX-License-Identifier: GPL-3.0-or-later
// Waits that end: a thread or a future that does not finish in time fails the test, naming
// what did not happen, instead of hanging the suite until CTest's limit.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

// Generous: the machine may be busy building.
inline constexpr std::chrono::seconds bounded_wait_limit{30};

// Fails the test and ends its process: joining what never finishes would hang it, and leaving
// it running would let it reach into the next test.
[[noreturn]] inline void give_up_waiting(const std::string& what) {
    ADD_FAILURE() << what << " did not happen within " << bounded_wait_limit.count()
                  << " s; the test process ends here";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

// The future's value once it is ready; gives up naming what after the limit.
template <class T> T get_within_limit(std::future<T>& f, const std::string& what) {
    if (f.wait_for(bounded_wait_limit) != std::future_status::ready) give_up_waiting(what);
    return f.get();
}

// Runs f on a thread of its own; join() waits for it within the limit.
class BoundedThread {
  public:
    template <class F>
    explicit BoundedThread(F f) : done_(std::async(std::launch::async, std::move(f))) {}
    ~BoundedThread() {
        if (done_.valid()) join("a test thread's end");
    }
    BoundedThread(const BoundedThread&) = delete;
    BoundedThread& operator=(const BoundedThread&) = delete;

    void join(const std::string& what) { get_within_limit(done_, what); }

  private:
    std::future<void> done_;
};

// Polls condition until it holds (true), or until the limit has passed (false): for a state
// that another process reaches in its own time, such as bytes arriving on a terminal.
template <class F>
bool wait_until(F condition, std::chrono::milliseconds limit = bounded_wait_limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
