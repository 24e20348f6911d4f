// SPDX-License-Identifier: GPL-3.0-or-later
// The frame ring's storage: the process's ring and the pixel memory of its slots.
#include "screen/frame_ring.h"

#include <cstdlib>

// Where pages can be asked of the system directly (and given back to it), frames take them.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define RISEN_FRAME_PAGES 1
#endif

namespace {
FrameRing ring_storage;
}

// Frame pixels come straight from the system and go straight back: a megabyte frame freed into
// the C library's heap would stay part of the process, and switching the whole heap to mmap
// would slow the renderer's own large buffers on every frame. Elsewhere the heap serves.
uint32_t* frame_pixels_alloc(int64_t bytes) {
#ifdef RISEN_FRAME_PAGES
    void* p = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : static_cast<uint32_t*>(p);
#else
    return static_cast<uint32_t*>(std::malloc(static_cast<size_t>(bytes)));
#endif
}

void frame_pixels_free(FrameSlot& slot) {
#ifdef RISEN_FRAME_PAGES
    if (slot.pixels) munmap(slot.pixels, static_cast<size_t>(slot.byte_size));
#else
    std::free(slot.pixels);
#endif
    slot.pixels = nullptr;
}

FrameRing& frame_ring() {
    return ring_storage;
}

void frame_ring_clear() {
    for (int n = 1; n <= frame_ring_size; ++n) {
        FrameSlot& slot = ring_storage.slot(n);
        frame_pixels_free(slot);
        slot.frame_width = slot.frame_height = 0;
        slot.byte_size = 0;
        slot.changed_top = 0;
        slot.changed_bottom = -1;
        slot.superseded.store(0, std::memory_order_relaxed);
        slot.presented.store(0, std::memory_order_relaxed);
    }
    ring_storage.oldest_frame.store(0, std::memory_order_relaxed);
    ring_storage.taken = 0;
    ring_storage.last_frame.store(0, std::memory_order_release);
}
