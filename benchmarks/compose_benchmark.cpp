// SPDX-License-Identifier: GPL-3.0-or-later
// Composition cost on the 80x25 screen: an unchanged screen, one changed cell and every cell
// changed, beside a plain copy of one frame's bytes as the yardstick.
#include "base/flags.h"
#include "screen/compose.h"
#include "screen/text_screen.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// A fresh 80x25 screen full of text and one frame already composed.
ScreenPage* prepared_screen() {
    txt_screen_init();
    compose_reset();
    compose_init();
    ScreenPage* page = txt_display_page();
    for (int i = 0; i < page->cell_count(); ++i)
        cell_store(page->cells[i], TextCell{static_cast<uint8_t>('A' + i % 26), 7});
    process_flags().frame_counter = 0;
    compose_frame();
    return page;
}

// What the presentation does once it has drawn the newest frame.
void present() {
    FrameRing& ring = frame_ring();
    frame_ring_mark_superseded(ring, ring.oldest_frame.load(), ring.last_frame.load());
}

void unchanged_screen(benchmark::State& state) {
    prepared_screen();
    for (auto _ : state)
        compose_frame(); // frame_counter stays put: no phase change
    compose_reset();
}
BENCHMARK(unchanged_screen);

void one_cell_changed(benchmark::State& state) {
    ScreenPage* page = prepared_screen();
    uint8_t code = 0;
    for (auto _ : state) {
        cell_store(page->cell(12, 40), TextCell{++code, 7});
        compose_frame();
        present();
    }
    compose_reset();
}
BENCHMARK(one_cell_changed);

void every_cell_changed(benchmark::State& state) {
    ScreenPage* page = prepared_screen();
    uint8_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < page->cell_count(); ++i)
            cell_store(page->cells[i], TextCell{static_cast<uint8_t>(i + round), 7});
        compose_frame();
        present();
    }
    compose_reset();
}
BENCHMARK(every_cell_changed);

void plain_frame_copy(benchmark::State& state) {
    std::vector<uint32_t> from(640 * 400, 0xFF000000u), to(640 * 400);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plain_frame_copy);

} // namespace

BENCHMARK_MAIN();
