// SPDX-License-Identifier: GPL-3.0-or-later
// The ring of 64 composed frames between the composer (host thread) and the presentation
// (window thread). No lock: the composer alone allocates, reuses and frees pixel memory and
// writes last_frame and oldest_frame; the presentation alone sets the two state bytes. A slot is
// filled completely before its number is stored in last_frame (release); the presentation loads
// last_frame with acquire. The state bytes travel the other way with release/acquire too, so
// that the composer reuses memory only after the presentation is done reading it.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int frame_ring_size = 64;

struct FrameSlot {
    // frame_width x frame_height pixels 0xAARRGGBB, row by row from the top; null when free.
    uint32_t* pixels = nullptr;
    int32_t frame_width = 0;
    int32_t frame_height = 0;
    int64_t byte_size = 0;
    // The pixel rows (top to bottom, inclusive) that differ from the slot before; none when
    // bottom < top. Written by the composer before the slot is published.
    int32_t changed_top = 0, changed_bottom = -1;
    // Set by the presentation on every slot older than the newest it has seen.
    std::atomic<uint8_t> superseded{0};
    // Set by the presentation once it has drawn this frame.
    std::atomic<uint8_t> presented{0};
};

struct FrameRing {
    // Slots are numbered 1-64; entry 0 is never used, so that 0 can mean "none".
    FrameSlot slots[frame_ring_size + 1];
    // The slot composed most recently; 0 before the first frame.
    std::atomic<int32_t> last_frame{0};
    // The oldest slot still holding pixels; 0 when none.
    std::atomic<int32_t> oldest_frame{0};
    // The slot the presentation took last (0: none yet); the presentation's alone.
    int32_t taken = 0;

    FrameSlot& slot(int32_t n) { return slots[n]; }
};

// The process's ring.
FrameRing& frame_ring();

// Frees every slot's pixels and empties the ring (start-up, before any thread composes).
void frame_ring_clear();

// A slot's pixel memory, taken from and given back to the system (composer only); null when
// none can be had now.
uint32_t* frame_pixels_alloc(int64_t bytes);
// Gives back slot's pixels, if any, and leaves it empty.
void frame_pixels_free(FrameSlot& slot);

// Slot numbers run 1-64 and wrap.
constexpr int32_t frame_ring_next(int32_t n) {
    return n >= frame_ring_size ? 1 : n + 1;
}
constexpr int32_t frame_ring_prev(int32_t n) {
    return n <= 1 ? frame_ring_size : n - 1;
}

// The presentation's walk: marks every slot from oldest up to, but not including, last as
// superseded, so that the composer may free or reuse it.
inline void frame_ring_mark_superseded(FrameRing& ring, int32_t oldest, int32_t last) {
    if (oldest == 0 || last == 0) return;
    for (int32_t n = oldest, steps = 0; n != last && steps < frame_ring_size;
         n = frame_ring_next(n), ++steps)
        ring.slot(n).superseded.store(1, std::memory_order_release);
}
