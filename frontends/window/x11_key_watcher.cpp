// SPDX-License-Identifier: GPL-3.0-or-later
// The key watcher's records (key_watch_*) and its X connection and thread (key_watcher_*).
#include "frontends/window/x11_key_watcher.h"

#include "input/keys.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Ctrl presses that gave Return's character (13) and that the window thread has not asked
// about yet; in a long burst the oldest go, and the window thread then uses the plain rule.
constexpr size_t ctrl_return_records_kept = 4096;

struct KeyWatch {
    std::mutex lock;
    // The key each Ctrl press with character 13 came from (13 for Return, 'm' for M), in order;
    // record n of all such presses is ctrl_returns[n - ctrl_returns_first].
    std::deque<int> ctrl_returns;
    uint64_t ctrl_returns_first = 0, ctrl_returns_seen = 0, ctrl_returns_taken = 0;
    std::vector<WatchedWindowEvent> window_events;
    // Per keycode: down, and the code its press was reported as (Pause or Break), so that the
    // release matches the press even when Ctrl was let go in between.
    bool down[256] = {};
    uint32_t reported_as[256] = {};
    bool focus_regained = false;
    std::atomic<uint32_t> scroll_presses{0};
    // The keyboard as the server's XKB state events report it, in one word so that a reader
    // never sees one part without the other: lit indicators (bits 0-31; bit 0 Caps Lock, bit 1
    // Num Lock), the modifiers held by keys (bits 32-39), and whether they are known (bit 40).
    // Written with connection.lock held; known is published with release, with alt_mask.
    std::atomic<uint64_t> keyboard{0};
};
constexpr uint64_t keyboard_indicators = 0xFFFFFFFFu, keyboard_modifiers = uint64_t{0xFF} << 32,
                   keyboard_known = uint64_t{1} << 40;

KeyWatch watch;

// The keyboard word with one part replaced.
void set_keyboard(uint64_t part, uint64_t value) {
    const uint64_t old = watch.keyboard.load(std::memory_order_relaxed);
    watch.keyboard.store((old & ~part) | (value & part), std::memory_order_relaxed);
}

struct Connection {
    std::mutex lock; // one reader of the connection at a time
    Display* display = nullptr;
    std::thread thread;
    std::atomic<bool> running{false};
    std::atomic<bool> stopping{false};
    int wake = -1;         // an eventfd that wakes the thread to stop
    int xkb_event = -1;    // the XKB extension's event code, -1 without it
    unsigned alt_mask = 0; // the modifier bits the Alt keys set
};
Connection connection;

} // namespace

void key_watch_reset() {
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.ctrl_returns.clear();
    watch.ctrl_returns_first = watch.ctrl_returns_seen = watch.ctrl_returns_taken = 0;
    watch.window_events.clear();
    for (int i = 0; i < 256; ++i) {
        watch.down[i] = false;
        watch.reported_as[i] = 0;
    }
    watch.focus_regained = false;
    watch.scroll_presses = 0;
}

void key_watch_press(unsigned keycode, unsigned long keysym, bool ctrl, int character,
                     int plain_character) {
    std::lock_guard<std::mutex> hold(watch.lock);
    keycode &= 255;
    const bool repeat = watch.down[keycode];
    watch.down[keycode] = true;
    if (ctrl && character == 13) {
        if (watch.ctrl_returns.size() == ctrl_return_records_kept) {
            watch.ctrl_returns.pop_front();
            ++watch.ctrl_returns_first;
        }
        watch.ctrl_returns.push_back(plain_character);
        ++watch.ctrl_returns_seen;
    }
    if (repeat) return;
    if (keysym == XK_Pause || keysym == XK_Break) {
        const uint32_t code = keysym == XK_Pause ? key_pause : key_break;
        watch.reported_as[keycode] = code;
        watch.window_events.push_back({code, 1});
    } else if (keysym == XK_Scroll_Lock) {
        watch.scroll_presses.fetch_add(1, std::memory_order_relaxed);
    }
}

void key_watch_release(unsigned keycode) {
    std::lock_guard<std::mutex> hold(watch.lock);
    keycode &= 255;
    watch.down[keycode] = false;
    if (const uint32_t code = watch.reported_as[keycode]) {
        watch.reported_as[keycode] = 0;
        watch.window_events.push_back({code, -1});
    }
}

void key_watch_focus_in() {
    std::lock_guard<std::mutex> hold(watch.lock);
    watch.focus_regained = true;
    // Keys released while focus was elsewhere were never seen going up.
    for (int i = 0; i < 256; ++i)
        watch.down[i] = false;
}

int key_watch_take_ctrl_return() {
    std::lock_guard<std::mutex> hold(watch.lock);
    // A press the watcher never saw (its connection came later): the counts stay in step by
    // not counting it.
    if (watch.ctrl_returns_taken >= watch.ctrl_returns_seen) return -1;
    const uint64_t n = watch.ctrl_returns_taken++;
    int plain = -1;
    while (watch.ctrl_returns_first <= n && !watch.ctrl_returns.empty()) {
        plain = watch.ctrl_returns.front();
        watch.ctrl_returns.pop_front();
        ++watch.ctrl_returns_first;
    }
    return watch.ctrl_returns_first == n + 1 ? plain : -1;
}

std::vector<WatchedWindowEvent> key_watch_take_window_events() {
    std::lock_guard<std::mutex> hold(watch.lock);
    std::vector<WatchedWindowEvent> events;
    events.swap(watch.window_events);
    return events;
}

bool key_watch_take_focus_regained() {
    std::lock_guard<std::mutex> hold(watch.lock);
    const bool regained = watch.focus_regained;
    watch.focus_regained = false;
    return regained;
}

uint32_t key_watch_scroll_presses() {
    return watch.scroll_presses.load(std::memory_order_relaxed);
}

namespace {

// The character a key event gives (-1 none) and the key symbol it gives.
int event_character(XKeyEvent& event, KeySym* keysym) {
    char text[8];
    const int n = XLookupString(&event, text, sizeof text, keysym, nullptr);
    return n > 0 ? static_cast<uint8_t>(text[0]) : -1;
}

void handle(XEvent& event) {
    switch (event.type) {
    case KeyPress: {
        KeySym keysym = NoSymbol, plain_sym = NoSymbol;
        const int character = event_character(event.xkey, &keysym);
        XKeyEvent without_ctrl = event.xkey;
        without_ctrl.state &= ~ControlMask;
        const int plain = event_character(without_ctrl, &plain_sym);
        key_watch_press(event.xkey.keycode, keysym, (event.xkey.state & ControlMask) != 0,
                        character, plain);
        break;
    }
    case KeyRelease: key_watch_release(event.xkey.keycode); break;
    case FocusIn: key_watch_focus_in(); break;
    default:
        if (connection.xkb_event >= 0 && event.type == connection.xkb_event) {
            const XkbEvent& xkb = reinterpret_cast<const XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbStateNotify) {
                set_keyboard(keyboard_modifiers, uint64_t{xkb.state.base_mods} << 32);
            } else if (xkb.any.xkb_type == XkbIndicatorStateNotify) {
                set_keyboard(keyboard_indicators, xkb.indicators.state);
            }
        }
        break;
    }
}

void watcher_loop() {
    const int fd = ConnectionNumber(connection.display);
    while (!connection.stopping.load(std::memory_order_relaxed)) {
        // Sleeps until the server sends something or a stop is asked for. Events the window
        // thread reads into Xlib's queue meanwhile are handled by that thread's own pump.
        pollfd p[2] = {{fd, POLLIN, 0}, {connection.wake, POLLIN, 0}};
        poll(p, 2, -1);
        key_watcher_pump();
    }
}

// The keyboard's indicators and held modifiers from now on come as XKB events; the first
// values are asked for once.
void watch_keyboard_state(Display* d) {
    int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    if (!XkbQueryExtension(d, &opcode, &event, &error, &major, &minor)) return;
    connection.xkb_event = event;
    connection.alt_mask = XkbKeysymToModifiers(d, XK_Alt_L) | XkbKeysymToModifiers(d, XK_Alt_R) |
                          XkbKeysymToModifiers(d, XK_Meta_L) | XkbKeysymToModifiers(d, XK_Meta_R) |
                          XkbKeysymToModifiers(d, XK_ISO_Level3_Shift);
    XkbSelectEventDetails(d, XkbUseCoreKbd, XkbStateNotify, XkbModifierBaseMask,
                          XkbModifierBaseMask);
    XkbSelectEventDetails(d, XkbUseCoreKbd, XkbIndicatorStateNotify, XkbAllIndicatorsMask,
                          XkbAllIndicatorsMask);
    XkbStateRec state{};
    unsigned indicators = 0;
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success ||
        XkbGetIndicatorState(d, XkbUseCoreKbd, &indicators) != Success)
        return;
    // Release: a thread that sees the keyboard known sees alt_mask too.
    watch.keyboard.store(keyboard_known | uint64_t{state.base_mods} << 32 | indicators,
                         std::memory_order_release);
}

} // namespace

bool key_watcher_start(unsigned long window) {
    std::lock_guard<std::mutex> hold(connection.lock);
    if (connection.display) return true;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // Without it a held key arrives as release-press pairs and a repeat looks like a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);
    XSelectInput(d, static_cast<Window>(window), KeyPressMask | KeyReleaseMask | FocusChangeMask);
    connection.wake = eventfd(0, EFD_CLOEXEC);
    watch_keyboard_state(d);
    XFlush(d);
    connection.display = d;
    connection.stopping = false;
    connection.running = true;
    connection.thread = std::thread(watcher_loop);
    return true;
}

bool key_watch_keyboard(unsigned& indicators, bool& shift, bool& ctrl, bool& alt) {
    const uint64_t keyboard = watch.keyboard.load(std::memory_order_acquire);
    if (!(keyboard & keyboard_known)) return false;
    indicators = static_cast<unsigned>(keyboard & keyboard_indicators);
    const unsigned held = static_cast<unsigned>((keyboard & keyboard_modifiers) >> 32);
    shift = held & ShiftMask;
    ctrl = held & ControlMask;
    alt = connection.alt_mask != 0 && (held & connection.alt_mask) != 0;
    return true;
}

bool key_watcher_running() {
    return connection.running.load(std::memory_order_relaxed);
}

namespace {
// Handles every event the connection holds; with connection.lock held.
void drain(Display* d) {
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        handle(event);
    }
}
} // namespace

void key_watcher_pump() {
    std::lock_guard<std::mutex> hold(connection.lock);
    if (Display* d = connection.display) drain(d);
}

int key_watcher_ctrl_return_plain() {
    {
        std::lock_guard<std::mutex> hold(connection.lock);
        Display* d = connection.display;
        if (!d) return -1;
        // freeglut's connection already holds the press, so the server sent it before this
        // round trip's reply: afterwards the watcher's copy is in its queue. No waiting on the
        // watcher's thread, however many presses come in a burst.
        XSync(d, False);
        drain(d);
    }
    return key_watch_take_ctrl_return();
}

void key_watcher_stop() {
    if (!connection.running.load()) return;
    connection.stopping = true;
    const uint64_t one = 1;
    if (write(connection.wake, &one, sizeof one) < 0) {
        // The eventfd cannot be full: one write wakes the poll.
    }
    connection.thread.join();
    std::lock_guard<std::mutex> hold(connection.lock);
    XCloseDisplay(connection.display);
    close(connection.wake);
    connection.wake = -1;
    connection.xkb_event = -1;
    watch.keyboard.store(0, std::memory_order_relaxed);
    connection.display = nullptr;
    connection.running = false;
}
