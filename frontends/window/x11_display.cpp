// SPDX-License-Identifier: GPL-3.0-or-later
// The X display as a whole: thread support, what happens when the server goes away, and
// whether there is a display that answers at all.
#include "frontends/window/x11.h"

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Xlib's default ends the process with exit() on whichever thread noticed, running static
// destructors under threads that still use them; two threads noticing at once crash. One line,
// then _exit at once: the first thread to get here ends the process.
std::atomic<bool> display_lost{false};

int on_display_lost(Display*) {
    // The other threads that notice wait here for the first one's _exit.
    if (display_lost.exchange(true))
        for (;;)
            pause();
    static const char line[] = "road-of-the-risen: the connection to the display was lost\n";
    const ssize_t written = write(STDERR_FILENO, line, sizeof line - 1);
    (void)written;
    _exit(1);
}

} // namespace

void x11_prepare_threads() {
    XInitThreads();
    x11_handle_display_loss();
}

void x11_handle_display_loss() {
    XSetIOErrorHandler(on_display_lost);
}

DisplayCheck x11_display_available(int timeout_ms) {
    // XOpenDisplay waits for ever on a server that accepts the connection but never answers:
    // it runs on a thread of its own, which is left behind when the time is up (the process
    // is about to end then).
    struct Attempt {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false;
        bool opened = false;
    };
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt] {
        Display* d = XOpenDisplay(nullptr);
        if (d) XCloseDisplay(d);
        std::lock_guard<std::mutex> hold(attempt->lock);
        attempt->finished = true;
        attempt->opened = d != nullptr;
        attempt->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(attempt->lock);
    if (!attempt->done.wait_for(hold, std::chrono::milliseconds(timeout_ms),
                                [&] { return attempt->finished; }))
        return DisplayCheck::silent;
    return attempt->opened ? DisplayCheck::answers : DisplayCheck::none;
}
