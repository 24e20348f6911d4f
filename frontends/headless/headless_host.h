// SPDX-License-Identifier: GPL-3.0-or-later
// The headless run's host part: HeadlessRun owns the virtual world (HeadlessPlatform), the front
// end (HeadlessFrontEnd), the silent audio device and the Runtime, runs the host cycle on the
// virtual clock, and ends the run.
//
// Threads: the program thread runs the program and, inside its reads of the key queue, the
// key delivery. Its sleeps move the virtual clock, and every 16 ms of it they run the host
// cycle, the same one the real host runs on real time: the sound is fed, the cycle's checks
// see a close request or the program's end, all at points of the program's own time, so that
// every run is the same run. The calling thread is the window thread (its front end's run())
// and then the host thread's end: it blocks until the cycle has asked for the shutdown and
// carries it out, so virtual sleeps never make it spin.
#pragma once

#include "frontends/headless/headless_front_end.h"
#include "frontends/headless/headless_platform.h"
#include "frontends/headless/runner.h"
#include "runtime/host.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>

class Runtime;

class HeadlessRun {
  public:
    HeadlessRun(const Script& script, const HeadlessOptions& options, FILE* out, bool in_process)
        : in_process_(in_process), platform_(front_end_, *this, options.clock_seconds),
          front_end_(script, options, out, platform_) {}

    int run(ProgramEntry program);

    // The platform's side. on_sleep: after the virtual clock moved on, on whichever thread
    // slept.
    void on_sleep();
    [[noreturn]] void exit_process(int code);
    [[noreturn]] void park_forever();

  private:
    void cycles_until(int64_t now_ms);
    void wake_host();
    void host_side();
    bool on_program_thread() const { return platform_.on_program_thread(); }

    const bool in_process_;

    // The host cycle on the virtual clock (program thread only): when the next one is due, and
    // whether one has asked for the shutdown (no cycle runs after it).
    int64_t next_cycle_ms_ = host_cycle_ms;
    bool cycles_ended_ = false;

    // The host side's wake-ups and the program thread's end.
    std::mutex lock_;
    std::condition_variable changed_;
    std::atomic<bool> host_wanted_{false};
    bool parked_ = false;
    bool program_gone_ = false;
    bool exiting_ = false;
    int exit_code_ = 0;

    HeadlessPlatform platform_;
    HeadlessFrontEnd front_end_;
    HostCycle cycle_{&front_end_};
    Runtime* runtime_ = nullptr;
};
