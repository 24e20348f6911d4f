// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/platform_native.h"

#include <atomic>

namespace {

NativePlatform native;
std::atomic<Platform*> installed{nullptr};

} // namespace

Platform& platform() {
    // Acquire pairs with the release in platform_install, so a platform built before it was
    // installed is seen whole.
    Platform* p = installed.load(std::memory_order_acquire);
    return p ? *p : native;
}

void platform_install(Platform* p) {
    installed.store(p, std::memory_order_release);
}
