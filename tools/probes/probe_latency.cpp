// SPDX-License-Identifier: GPL-3.0-or-later
// probe-latency: how long a typed key takes to reach the window's picture while the player
// types an answer. At the oxen question it presses a digit, then Backspace, over and over
// through XTest, and times each press until the answer's next cell, read back from the X
// server, shows the digit (or shows it gone). Presses come at random intervals so that they
// fall at every phase of the program's polls and the host's compose cycle. The picture is read
// every millisecond by default: each read is work for the X server, which shares the processor
// with the game, so polling much faster makes the game slower.
//
// For scale it then types the same keys, on the same server, into xterm running cat (the
// terminal's own echo), timed until its picture changes.
//
//     probe-latency [--keys N] [--poll-us N] [--program PATH] [--display :N] [--samples FILE]
//                   [--xterm PATH]
#include "tools/probes/probe_support.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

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

// Presses and releases a key, then looks every poll_us until shown() holds; the time from the
// press to then in milliseconds, or a negative value after the time limit.
template <typename Shown> double time_key_until(Display* d, KeySym sym, int poll_us, Shown shown) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    const auto pressed = Clock::now();
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
    XSync(d, False);
    const auto give_up = pressed + std::chrono::seconds(5);
    while (Clock::now() < give_up) {
        if (shown())
            return std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        std::this_thread::sleep_for(std::chrono::microseconds(poll_us));
    }
    return -1;
}

// A key's time until the cell is inked as wanted.
double time_key(Display* d, Window w, KeySym sym, int row, int column, bool want_ink, int poll_us) {
    return time_key_until(d, sym, poll_us,
                          [&] { return cell_inked(d, w, row, column) == (want_ink ? 1 : 0); });
}

// The window's picture, to tell whether it changed.
std::vector<unsigned long> picture(Display* d, Window w, int width, int height) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(d, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

// A key's time until the picture differs from the one before the press.
double time_change(Display* d, Window w, int width, int height, KeySym sym, int poll_us) {
    const std::vector<unsigned long> before = picture(d, w, width, height);
    return time_key_until(d, sym, poll_us, [&] { return picture(d, w, width, height) != before; });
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
    // llvmpipe draws on the calling thread alone, so that its thread count moves no figure.
    setenv("LP_NUM_THREADS", "0", 0);
    ProbeOptions options;
    if (!options.parse(argc, argv, {"keys", "poll-us", "program", "display", "samples", "xterm"}))
        return 2;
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

    // xterm with cat, in a small window of its own at the screen's top left, over the game's.
    GameLaunch launch;
    launch.arguments = {"-title", "risen-probe-xterm", "-geometry", "20x2+0+0", "-e", "cat"};
    GameProcess xterm(options.get("xterm", "/usr/bin/xterm"), session.display(), launch);
    GameWindow terminal(session.display());
    if (!terminal.find(probe_patience_ms, "risen-probe-xterm")) {
        std::printf("xterm: no window came (is xterm installed?)\n");
        return lost ? 1 : 0;
    }
    terminal.place();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::pair<int, int> size = terminal.client_size();
    std::vector<double> xterm_typed, xterm_erased, xterm_all;
    int xterm_lost = 0;
    for (int i = 0; i < keys; ++i) {
        const bool digit = i % 2 == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(gap_ms(random)));
        const double ms =
            time_change(terminal.display(), terminal.window(), size.first, size.second,
                        digit ? XK_1 + i / 2 % 9 : XK_BackSpace, poll_us);
        if (ms < 0) {
            ++xterm_lost;
            continue;
        }
        (digit ? xterm_typed : xterm_erased).push_back(ms);
        xterm_all.push_back(ms);
    }
    std::printf("for scale, the same keys into xterm running cat (to its picture's change)\n");
    report("xterm digits", xterm_typed);
    report("xterm Backspace", xterm_erased);
    report("xterm all keys", xterm_all);
    if (xterm_lost) std::printf("xterm keys whose picture never came within 5 s: %d\n", xterm_lost);
    return lost ? 1 : 0;
}
