// SPDX-License-Identifier: GPL-3.0-or-later
// probe-latency: how long a typed key takes to reach the window's picture while the player
// types an answer. At the oxen question it presses a digit, then Backspace, over and over
// through XTest, and times each press until the answer's next cell, read back from the X
// server, shows the digit (or shows it gone). Presses come at random intervals so that they
// fall at every phase of the program's polls and the host's compose cycle. The picture is read
// every millisecond by default: each read is work for the X server, which shares the processor
// with the game, so polling much faster makes the game slower.
//
//     probe-latency [--keys N] [--poll-us N] [--program PATH] [--display :N] [--samples FILE]
#include "tools/probes/probe_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Whether the cell shows ink above its cursor line (pixel rows 0-13 of the 8 x 16 cell).
// Nothing when the picture cannot be read.
int cell_inked(Display* d, Window w, int row, int column) {
    XImage* image = XGetImage(d, w, (column - 1) * 8, (row - 1) * 16, 8, 14, AllPlanes, ZPixmap);
    if (!image) return -1;
    int inked = 0;
    for (int y = 0; y < 14 && !inked; ++y)
        for (int x = 0; x < 8 && !inked; ++x)
            inked = (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return inked;
}

// Presses and releases a key, then polls the cell every poll_us until it is inked as wanted;
// the time from the press to the picture in milliseconds, or a negative value after the time
// limit.
double time_key(Display* d, Window w, KeySym sym, int row, int column, bool want_ink, int poll_us) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    const auto give_up = pressed + std::chrono::seconds(5);
    while (Clock::now() < give_up) {
        if (cell_inked(d, w, row, column) == (want_ink ? 1 : 0))
            return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        std::this_thread::sleep_for(std::chrono::microseconds(poll_us));
    }
    return -1;
}

void report(const char* what, const std::vector<double>& ms) {
    double sum = 0, most = 0;
    for (double v : ms) {
        sum += v;
        most = std::max(most, v);
    }
    std::printf("%-18s n=%-4zu p50 %5.1f ms  p95 %5.1f ms  mean %5.1f ms  max %5.1f ms\n", what,
                ms.size(), percentile(ms, 50), percentile(ms, 95), ms.empty() ? 0 : sum / ms.size(),
                most);
}

} // namespace

int main(int argc, char** argv) {
    ProbeOptions options;
    if (!options.parse(argc, argv, {"keys", "poll-us", "program", "display", "samples"})) return 2;
    const int keys = options.get_int("keys", 200);
    const int poll_us = options.get_int("poll-us", 1000);

    PromptSession session(options.get("display", ""));
    std::string why;
    if (!session.start(options.get("program", RISEN_GAME_PROGRAM), why)) {
        std::fprintf(stderr, "probe-latency: %s\n", why.c_str());
        return 1;
    }
    Display* d = session.window().display();
    const Window w = session.window().window();
    const int row = session.answer_row, column = session.answer_column;

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> gap_ms(40, 160);
    std::vector<double> typed, erased, all;
    int lost = 0;
    FILE* samples = nullptr;
    if (options.values.count("samples"))
        samples = std::fopen(options.get("samples", "").c_str(), "w");
    for (int i = 0; i < keys; ++i) {
        const bool digit = i % 2 == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
        const double ms =
            time_key(d, w, digit ? XK_1 + i / 2 % 9 : XK_BackSpace, row, column, digit, poll_us);
        if (ms < 0) {
            ++lost;
            // Bring the answer back to empty before going on.
            if (digit) time_key(d, w, XK_BackSpace, row, column, false, poll_us);
            continue;
        }
        (digit ? typed : erased).push_back(ms);
        all.push_back(ms);
        if (samples) std::fprintf(samples, "%s %.2f\n", digit ? "digit" : "backspace", ms);
    }
    if (samples) std::fclose(samples);

    std::printf("key -> picture latency at a typed-line prompt (XTest press to the changed cell "
                "read back from the X server)\n");
    report("typed digits", typed);
    report("Backspace", erased);
    report("all keys", all);
    if (lost) std::printf("keys whose picture never came within 5 s: %d\n", lost);
    return lost ? 1 : 0;
}
