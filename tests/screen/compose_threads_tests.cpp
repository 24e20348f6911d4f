// SPDX-License-Identifier: GPL-3.0-or-later
// The composer on its own thread against a program thread that prints and a presentation
// thread that reads the ring, as in the running program (also run under ThreadSanitizer).
#include "base/flags.h"
#include "screen/compose.h"
#include "screen/font_8x16.h"
#include "screen/text_print.h"
#include "screen/text_screen.h"
#include "tests/flags_fixture.h"
#include "values/rt_string.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

class ComposeThreads : public VirtualWorld {
  protected:
    ComposeThreads() { compose_init(); }
    ~ComposeThreads() override { compose_reset(); }
};

// The page's text as the picture shows it, cell by cell, read back against the font.
bool picture_shows_page(const FrameSlot& slot, const ScreenPage& page) {
    for (int y = 0; y < page.height; ++y) {
        for (int x = 0; x < page.width; ++x) {
            const TextCell c = cell_load(page.cells[y * page.width + x]);
            const uint32_t fg = page.palette[c.attr & 15], bg = page.palette[(c.attr >> 4) & 7];
            for (int r = 0; r < 16; ++r)
                for (int i = 0; i < 8; ++i) {
                    const uint32_t want = font_8x16[(c.code * 16 + r) * 8 + i] ? fg : bg;
                    if (slot.pixels[(y * 16 + r) * slot.frame_width + x * 8 + i] != want)
                        return false;
                }
        }
    }
    return true;
}

TEST_F(ComposeThreads, frames_follow_a_printing_program_and_settle_on_its_last_picture) {
    std::atomic<bool> printing{true};
    std::atomic<bool> running{true};

    std::thread program([&] {
        for (int i = 0; i < 3000; ++i) {
            const uint32_t level = rts_temp_level();
            const std::string line = "Line " + std::to_string(i) + " of the trek to the Yukon";
            txt_print(rts_from_bytes(line.data(), static_cast<int32_t>(line.size())), 1);
            if (i % 97 == 0) txt_locate(1 + i % 20, 1 + i % 70, 0, 0, 0, 3);
            rts_release_temps(level);
        }
        printing = false;
    });
    std::thread host([&] {
        while (running) {
            compose_frame();
            process_flags().frame_counter.fetch_add(1, std::memory_order_relaxed);
            std::this_thread::yield();
        }
    });
    std::atomic<uint64_t> drawn{0};
    std::thread window([&] {
        FrameRing& ring = frame_ring();
        while (running) {
            const int32_t last = ring.last_frame.load(std::memory_order_acquire);
            const int32_t oldest = ring.oldest_frame.load(std::memory_order_acquire);
            if (last == 0) continue;
            frame_ring_mark_superseded(ring, oldest, last);
            const FrameSlot& slot = ring.slot(last);
            uint64_t sum = 0;
            for (int64_t i = 0; i < slot.byte_size / 4; i += 97)
                sum += slot.pixels[i];
            drawn += sum != 0;
            ring.slot(last).presented.store(1, std::memory_order_release);
            frame_ring_mark_superseded(ring, oldest, last);
            std::this_thread::yield();
        }
    });

    program.join();
    // The printing may end before the composer has published anything: keep composing and
    // presenting until a picture has been seen, within a generous limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (drawn.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    running = false;
    host.join();
    window.join();

    EXPECT_GT(drawn.load(), 0u);
    // The next frame shows exactly the printed page.
    FrameRing& ring = frame_ring();
    frame_ring_mark_superseded(ring, ring.oldest_frame.load(), ring.last_frame.load());
    compose_frame();
    ASSERT_NE(ring.last_frame.load(), 0);
    EXPECT_TRUE(picture_shows_page(ring.slot(ring.last_frame.load()), *txt_display_page()));
}

} // namespace
