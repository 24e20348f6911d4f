#include "screen/display_watch.h"

#include <atomic>

namespace {
std::atomic<void (*)()> listener{nullptr};
}

void display_watch(void (*l)()) {
    listener.store(l, std::memory_order_release);
}

void display_settled() {
    if (auto l = listener.load(std::memory_order_acquire)) l();
}
