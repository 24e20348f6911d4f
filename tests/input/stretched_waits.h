// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's platform with the timed waits for a key stretched far beyond a test's
// patience (those asking for stretch_from ms or more; all by default): a wait that ends in time
// was ended by what it waits for, never by its clock. The time each wait asked for is kept.
#pragma once

#include "base/platform_native.h"

#include <mutex>
#include <vector>

class StretchedWaits : public NativePlatform {
  public:
    explicit StretchedWaits(int stretch_from = 0) : stretch_from_(stretch_from) {}
    void wait_ms(int ms, WakeSignal& signal, bool (*ready)()) override {
        {
            std::lock_guard<std::mutex> hold(lock_);
            asked_.push_back(ms);
        }
        NativePlatform::wait_ms(ms >= stretch_from_ ? 10 * 60 * 1000 : ms, signal, ready);
    }
    std::vector<int> asked() {
        std::lock_guard<std::mutex> hold(lock_);
        return asked_;
    }

    // How many of the waits so far were stretched.
    size_t stretched() {
        std::lock_guard<std::mutex> hold(lock_);
        size_t n = 0;
        for (int ms : asked_)
            n += ms >= stretch_from_;
        return n;
    }

  private:
    const int stretch_from_;
    std::mutex lock_;
    std::vector<int> asked_;
};
