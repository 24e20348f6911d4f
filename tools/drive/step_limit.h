// SPDX-License-Identifier: GPL-3.0-or-later
// A limit in real time on a step of a test's harness that has no bound of its own: a call to
// an X server that may have stopped answering, a wait for a process that may not end. Past its
// limit the step is named on standard error and the program aborts, so that the test fails
// there with a clue, not at its time limit with none; the servers and programs it started die
// with it by their parent-death signal.
#pragma once

#include <chrono>
#include <cstdlib>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

class StepLimit {
  public:
    // Generous for one round trip to a server or one process's end on a busy machine.
    static constexpr int round_trip_ms = 30000;

    StepLimit(std::string what, int limit_ms) {
        Watch& w = watch();
        const std::lock_guard lock(w.mutex);
        step_ = w.steps.insert(
            w.steps.end(),
            {std::move(what), clock::now() + std::chrono::milliseconds(limit_ms), limit_ms});
        if (!w.started) {
            std::thread([&w] { w.run(); }).detach();
            w.started = true;
        }
    }
    ~StepLimit() {
        Watch& w = watch();
        const std::lock_guard lock(w.mutex);
        w.steps.erase(step_);
    }
    StepLimit(const StepLimit&) = delete;
    StepLimit& operator=(const StepLimit&) = delete;

  private:
    using clock = std::chrono::steady_clock;
    struct Step {
        std::string what;
        clock::time_point deadline;
        int limit_ms;
    };
    struct Watch {
        std::mutex mutex;
        std::list<Step> steps;
        bool started = false;

        [[noreturn]] void run() {
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
                std::string late;
                {
                    const std::lock_guard lock(mutex);
                    const auto now = clock::now();
                    for (const Step& s : steps) {
                        if (now < s.deadline) continue;
                        late = "test harness: still " + s.what + " after " +
                               std::to_string(s.limit_ms / 1000) + " s; aborting\n";
                        break;
                    }
                }
                if (late.empty()) continue;
                // write, not stdio: the blocked thread may hold a stream's lock.
                [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, late.data(), late.size());
                std::abort();
            }
        }
    };
    // Never destroyed: the watching thread outlives the statics.
    static Watch& watch() {
        static Watch* const w = new Watch;
        return *w;
    }
    std::list<Step>::iterator step_;
};
