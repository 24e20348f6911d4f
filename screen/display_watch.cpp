// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen/display_watch.h"

#include "base/platform.h"

#include <atomic>

namespace {
// A null value means no listener. The acquire load in display_settled pairs with the release store
// in display_watch.
std::atomic<void (*)()> listener{nullptr};
std::atomic<uint32_t> settled{0};
// Wakes asked and the count the host's last wait saw: the host waits while they are equal.
std::atomic<uint32_t> wakes{0}, wakes_seen{0};
WakeSignal host_signal;
} // namespace

void display_watch(void (*l)()) {
    listener.store(l, std::memory_order_release);
}

void display_settled() {
    if (auto l = listener.load(std::memory_order_acquire)) l();
    // The count rises only after the listener has returned, and the host is woken after that.
    settled.fetch_add(1, std::memory_order_release);
    display_wake_host();
}

uint32_t display_settled_count() {
    return settled.load(std::memory_order_acquire);
}

void display_wake_host() {
    wakes.fetch_add(1, std::memory_order_release);
    host_signal.wake();
}

bool display_host_wait(int ms) {
    platform().wait_ms(ms, host_signal, [] {
        return wakes.load(std::memory_order_acquire) != wakes_seen.load(std::memory_order_relaxed);
    });
    const uint32_t now = wakes.load(std::memory_order_acquire);
    // Recording the current count as seen returns true for every wake since the previous wait,
    // including any that arrived before this call, so no wake is lost.
    return wakes_seen.exchange(now, std::memory_order_relaxed) != now;
}
