// SPDX-License-Identifier: GPL-3.0-or-later
// Threads: the page's calls (keys, the frame hand-over, the close request) run on the
// browser's main thread, run() on the window thread, message_box on the program thread. The
// page's events meet the window thread in one queue; a box meets the page in one record.
#include "frontends/browser/browser_front_end.h"

#include "frontends/browser/browser_feed.h"
#include "frontends/browser/browser_keys.h"
#include "input/keys.h"
#include "runtime/box_hand_off.h"
#include "runtime/box_rules.h"
#include "screen/display.h"
#include "screen/font_8x16.h"

#include <emscripten/em_asm.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#define PAGE_CALL extern "C" __attribute__((used, visibility("default")))

namespace {

struct PageEvent {
    uint32_t code;
    bool down;
    bool ctrl;
    bool release_all;
};

// Keys typed faster than the game reads them wait here for room in its ring, this many at
// most (a paste of a few screens).
constexpr size_t most_keys_ahead = 4096;

struct Page {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<PageEvent> events;
    BoxHandOff box;
    std::atomic<unsigned> modifiers{0};
    std::atomic<bool> hidden{false};
    // Bumped whenever the picture drawn over the frame (the box) changes.
    std::atomic<uint32_t> overlay_version{1};
};
Page page;

// The picture handed to the page: RGBA pixels (in memory order R, G, B, A), the frame with any
// box drawn over it, and the region that changed since the picture before, which is all the
// page copies and draws.
struct Picture {
    std::vector<uint32_t> rgba;
    int width = 0, height = 0;
    int32_t frame = 0;
    uint32_t overlay = 0;
    int32_t changed[4] = {0, 0, 0, 0}; // x, y, width, height
};
Picture picture;

constexpr uint32_t rgba_of(uint32_t rgb) {
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u;
}

void fill(Picture& p, int x, int y, int w, int h, uint32_t rgb) {
    for (int row = std::max(0, y); row < std::min(p.height, y + h); ++row) {
        for (int col = std::max(0, x); col < std::min(p.width, x + w); ++col)
            p.rgba[static_cast<size_t>(row) * p.width + col] = rgba_of(rgb);
    }
}

void text(Picture& p, int x, int y, const std::string& s, uint32_t rgb) {
    for (size_t i = 0; i < s.size(); ++i) {
        const uint8_t* glyph = &font_8x16[static_cast<uint8_t>(s[i]) * 16 * 8];
        for (int row = 0; row < 16; ++row)
            for (int col = 0; col < 8; ++col)
                if (glyph[row * 8 + col])
                    fill(p, x + static_cast<int>(i) * 8 + col, y + row, 1, 1, rgb);
    }
}

// The box in the middle of the picture, in the screen's own font.
// Returns the rectangle it covers (its shadow included): x, y, width, height.
std::array<int, 4> draw_box(Picture& p, const BoxHandOff::Box& box) {
    const std::vector<std::string> lines = box_text_lines(box.text);
    size_t columns = box.caption.size();
    for (const std::string& line : lines)
        columns = std::max(columns, line.size());
    const std::string buttons = box.buttons == BoxButtons::ok ? "[ OK ]" : "[ Yes ]   [ No ]";
    columns = std::max(columns, buttons.size()) + 4;
    const int w = static_cast<int>(columns) * 8;
    const int h = (static_cast<int>(lines.size()) + 5) * 16;
    const int x = (p.width - w) / 2, y = std::max(0, (p.height - h) / 2);
    fill(p, x + 8, y + 8, w, h, 0x000000);
    fill(p, x, y, w, h, 0xAAAAAA);
    fill(p, x, y, w, 16, 0x0000AA);
    text(p, x + 16, y, box.caption, 0xFFFFFF);
    int row = y + 32;
    for (const std::string& line : lines) {
        text(p, x + 16, row, line, 0x000000);
        row += 16;
    }
    text(p, x + (w - static_cast<int>(buttons.size()) * 8) / 2, row + 16, buttons, 0x000000);
    return {x, y, w + 8, h + 8};
}

// Grows picture.changed to take in the rectangle, clipped to the picture.
void mark_changed(int x0, int y0, int x1, int y1) {
    x0 = std::max(0, x0), y0 = std::max(0, y0);
    x1 = std::min(picture.width, x1), y1 = std::min(picture.height, y1);
    if (x0 >= x1 || y0 >= y1) return;
    int32_t* c = picture.changed;
    if (c[2] > 0 && c[3] > 0) {
        x0 = std::min(x0, c[0]), y0 = std::min(y0, c[1]);
        x1 = std::max(x1, c[0] + c[2]), y1 = std::max(y1, c[1] + c[3]);
    }
    c[0] = x0, c[1] = y0, c[2] = x1 - x0, c[3] = y1 - y0;
}

// The page sees both edges of every key, modifiers included, and hands them over as they come.
void send_key(uint32_t code, bool down) {
    if (down) {
        key_down(code);
    } else {
        key_up(code);
    }
}

void type_event(const PageEvent& e) {
    if (e.release_all) {
        kbd_release_all();
    } else {
        send_key(e.code, e.down);
    }
}

// A key that would queue into a full ring waits for the game to read one, unless the game is
// paused: the key that ends a pause queues nothing. Locks, modifiers, Pause and Break never
// wait.
bool waits_for_room(const PageEvent& e) {
    return e.down && !e.release_all && e.code < key_pause && !key_is_break(e.code, e.ctrl) &&
           kbd_queue_full() && !display_paused();
}

// A key while a box is open: a press answers it (or is refused), a release is let go as ever.
void box_key(const PageEvent& e, const BoxHandOff::Box& box) {
    if (!e.down || e.release_all) {
        type_event(e);
        return;
    }
    const BoxAnswer a = box_answer_for_press(e.code, e.ctrl, box.buttons);
    // Said in words like any refused key; a modifier alone is no answer at all.
    if (a == BoxAnswer::failed && e.code < key_num_lock)
        browser_feed_box_refused(e.code, box.buttons);
    page.box.answer(a);
}

} // namespace

bool BrowserFrontEnd::open() {
    browser_feed_start();
    // The keys typed while the page loaded are the game's before it starts, as many as its
    // ring takes; run() hands over the rest.
    std::lock_guard<std::mutex> hold(page.lock);
    while (!page.events.empty() && !waits_for_room(page.events.front())) {
        type_event(page.events.front());
        page.events.pop_front();
    }
    return true;
}

void BrowserFrontEnd::run() {
    for (;;) {
        PageEvent e;
        BoxHandOff::Box box;
        bool boxed = false;
        {
            std::unique_lock<std::mutex> hold(page.lock);
            for (;;) {
                if (page.events.empty()) {
                    page.changed.wait(hold);
                    continue;
                }
                boxed = page.box.showing(&box);
                if (boxed || !waits_for_room(page.events.front())) break;
                // Nothing says when the game reads a key: look again soon, only while keys wait.
                page.changed.wait_for(hold, std::chrono::milliseconds(8));
            }
            e = page.events.front();
            page.events.pop_front();
        }
        if (boxed) {
            box_key(e, box);
        } else {
            type_event(e);
        }
    }
}

BoxAnswer BrowserFrontEnd::message_box(const std::string& caption, const std::string& text,
                                       BoxButtons buttons) {
    // Told before the box takes keys, so that the text says the box before any refusal.
    browser_feed_box(caption, text, buttons);
    const BoxAnswer answer =
        page.box.ask({caption, text, buttons}, [] { page.overlay_version.fetch_add(1); });
    page.overlay_version.fetch_add(1);
    browser_feed_box_answered();
    return answer;
}

FrontEndDraws BrowserFrontEnd::draws() const {
    return page.hidden.load(std::memory_order_relaxed) ? FrontEndDraws::cells
                                                       : FrontEndDraws::pixels;
}

void BrowserFrontEnd::present() {
    // Only the host thread posts, so these need no lock.
    static int32_t posted_frame = 0;
    static uint32_t posted_overlay = 0;
    const int32_t last = display_frame_newest();
    const uint32_t overlay = page.overlay_version.load();
    if (last == posted_frame && overlay == posted_overlay) return;
    posted_frame = last;
    posted_overlay = overlay;
    // Queued for the browser's main thread, which takes the picture at its next display
    // refresh: the host thread never waits for the page, and the page never polls.
    MAIN_THREAD_ASYNC_EM_ASM({ risenPictureReady(); });
}

void BrowserFrontEnd::close() {
    browser_feed_end();
}

KeyboardState BrowserFrontEnd::keyboard_state() {
    return browser_keyboard_state(page.modifiers.load(std::memory_order_relaxed));
}

// ---- what the page calls, on the browser's main thread ----

// A DOM key event; true when the game takes the key, and the page should keep the browser
// from acting on it too.
PAGE_CALL int browser_key(const char* code, const char* key, int down, unsigned modifiers) {
    page.modifiers.store(modifiers, std::memory_order_relaxed);
    const bool ctrl = (modifiers & browser_ctrl) != 0;
    const uint32_t c = browser_key_code(code, key, ctrl);
    if (c == 0) return 0;
    {
        std::lock_guard<std::mutex> hold(page.lock);
        // Past the bound a press is lost, as a full ring loses it; a release never is.
        if (down && page.events.size() >= most_keys_ahead) return 1;
        page.events.push_back({c, down != 0, ctrl, false});
    }
    page.changed.notify_all();
    return browser_key_kept_from_page(c) ? 1 : 0;
}

// The page lost the focus: its key releases will not come.
PAGE_CALL void browser_blur() {
    {
        std::lock_guard<std::mutex> hold(page.lock);
        page.events.push_back({0, false, false, true});
    }
    page.changed.notify_all();
}

// The page was hidden (another tab, a minimised window) or is shown again.
PAGE_CALL void browser_visibility(int hidden) {
    page.hidden.store(hidden != 0, std::memory_order_relaxed);
}

// The page is being left: no one is there to answer an open error box afterwards, so the end
// does not wait for one, as for a system shutting down.
PAGE_CALL void browser_close() {
    front_end_request_termination();
}

// The newest frame, with any box over it, as RGBA bytes; null when nothing changed since the
// last call. The size is browser_picture_width x browser_picture_height.
PAGE_CALL const uint8_t* browser_take_picture() {
    DisplayFrame frame;
    if (!display_frame_take(frame)) return nullptr;
    const uint32_t overlay = page.overlay_version.load();
    if (frame.slot == picture.frame && overlay == picture.overlay && frame.presented)
        return nullptr;
    const bool resized = frame.width != picture.width || frame.height != picture.height;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height);
    picture.changed[2] = picture.changed[3] = 0;
    if (resized) mark_changed(0, 0, picture.width, picture.height);
    // Mostly the cursor's cell changed: the rows and columns around what differs are all that
    // the page copies and the browser composites again.
    int x0 = picture.width, x1 = 0, y0 = picture.height, y1 = 0;
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* in = frame.pixels + static_cast<size_t>(y) * picture.width;
        uint32_t* out = picture.rgba.data() + static_cast<size_t>(y) * picture.width;
        for (int x = 0; x < picture.width; ++x) {
            const uint32_t px = rgba_of(in[x]);
            if (out[x] == px) continue;
            out[x] = px;
            x0 = std::min(x0, x), x1 = std::max(x1, x + 1);
            y0 = std::min(y0, y), y1 = y + 1;
        }
    }
    mark_changed(x0, y0, x1, y1);
    display_frame_done(frame);
    picture.frame = frame.slot;
    picture.overlay = overlay;
    BoxHandOff::Box box;
    if (page.box.showing(&box)) {
        const std::array<int, 4> r = draw_box(picture, box);
        mark_changed(r[0], r[1], r[0] + r[2], r[1] + r[3]);
    }
    return reinterpret_cast<const uint8_t*>(picture.rgba.data());
}

// The region of the picture last taken that differs from the one before it: x, y, width and
// height (an empty one when only the frame's number changed).
PAGE_CALL const int32_t* browser_picture_changed() {
    return picture.changed;
}

// The open box's caption and lines, one per line; empty when no box is open (for the page's
// tests, which read the box the canvas shows).
PAGE_CALL const char* browser_box_text() {
    static std::string text;
    text.clear();
    BoxHandOff::Box box;
    if (page.box.showing(&box)) {
        text = box.caption;
        for (const std::string& line : box_text_lines(box.text))
            text += "\n" + line;
    }
    return text.c_str();
}

// The open box's buttons: 0 no box, 1 OK, 2 Yes and No (the page's dialog offers the same).
PAGE_CALL int browser_box_buttons() {
    BoxHandOff::Box box;
    if (!page.box.showing(&box)) return 0;
    return box.buttons == BoxButtons::ok ? 1 : 2;
}

PAGE_CALL int browser_picture_width() {
    return picture.width;
}
PAGE_CALL int browser_picture_height() {
    return picture.height;
}

// The display page's text, one row per line without trailing spaces (for the page's tests).
PAGE_CALL const char* browser_screen_text() {
    static std::string text;
    DisplaySnapshot shown;
    text = display_snapshot(shown) ? display_text(shown) : "";
    return text.c_str();
}
