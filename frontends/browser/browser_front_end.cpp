// Threads: the page's calls (keys, the frame hand-over, the close request) run on the
// browser's main thread, run() on the window thread, message_box on the program thread. The
// page's events meet the window thread in one queue; a box meets the page in one record.
#include "frontends/browser/browser_front_end.h"

#include "base/flags.h"
#include "frontends/browser/browser_keys.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/display.h"
#include "screen/font_8x16.h"

#include <emscripten/em_asm.h>

#include <algorithm>
#include <atomic>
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
    bool release_all;
};

struct Box {
    bool open = false;
    std::vector<std::string> lines;
    std::string caption;
    BoxButtons buttons = BoxButtons::ok;
    BoxAnswer answer = BoxAnswer::failed;
    bool answered = false;
};

struct Page {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<PageEvent> events;
    Box box;
    std::atomic<unsigned> modifiers{0};
    // Bumped whenever the picture drawn over the frame (the box) changes.
    std::atomic<uint32_t> overlay_version{1};
};
Page page;

// The picture handed to the page: RGBA bytes, the frame with any box drawn over it.
struct Picture {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    int32_t frame = 0;
    uint32_t overlay = 0;
};
Picture picture;

void fill(Picture& p, int x, int y, int w, int h, uint32_t rgb) {
    for (int row = std::max(0, y); row < std::min(p.height, y + h); ++row) {
        for (int col = std::max(0, x); col < std::min(p.width, x + w); ++col) {
            uint8_t* px = &p.rgba[(static_cast<size_t>(row) * p.width + col) * 4];
            px[0] = rgb >> 16 & 0xFF, px[1] = rgb >> 8 & 0xFF, px[2] = rgb & 0xFF, px[3] = 255;
        }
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
void draw_box(Picture& p, const Box& box) {
    size_t columns = box.caption.size();
    for (const std::string& line : box.lines)
        columns = std::max(columns, line.size());
    const std::string buttons = box.buttons == BoxButtons::ok ? "[ OK ]" : "[ Yes ]   [ No ]";
    columns = std::max(columns, buttons.size()) + 4;
    const int w = static_cast<int>(columns) * 8;
    const int h = (static_cast<int>(box.lines.size()) + 5) * 16;
    const int x = (p.width - w) / 2, y = std::max(0, (p.height - h) / 2);
    fill(p, x + 8, y + 8, w, h, 0x000000);
    fill(p, x, y, w, h, 0xAAAAAA);
    fill(p, x, y, w, 16, 0x0000AA);
    text(p, x + 16, y, box.caption, 0xFFFFFF);
    int row = y + 32;
    for (const std::string& line : box.lines) {
        text(p, x + 16, row, line, 0x000000);
        row += 16;
    }
    text(p, x + (w - static_cast<int>(buttons.size()) * 8) / 2, row + 16, buttons, 0x000000);
}

// The page sees both edges of every key, modifiers included, and hands them over as they come.
void send_key(uint32_t code, bool down) {
    if (down) {
        key_down(code);
    } else {
        key_up(code);
    }
}

void release_all() {
    std::vector<uint32_t> held;
    {
        HeldKeys& keys = kbd_state().held;
        std::lock_guard<std::mutex> hold(keys.lock);
        held = keys.codes;
    }
    for (uint32_t code : held)
        if (code != key_scroll_lock_on) key_up(code);
    kbd_refresh_status();
}

} // namespace

void BrowserFrontEnd::run() {
    for (;;) {
        PageEvent e;
        {
            std::unique_lock<std::mutex> hold(page.lock);
            page.changed.wait(hold, [] { return !page.events.empty(); });
            e = page.events.front();
            page.events.pop_front();
            if (page.box.open && !page.box.answered) {
                if (!e.down || e.release_all) continue;
                const BoxAnswer a = box_answer_for_key(e.code, page.box.buttons);
                if (a == BoxAnswer::failed) continue;
                page.box.answer = a;
                page.box.answered = true;
                page.changed.notify_all();
                continue;
            }
        }
        if (e.release_all) {
            release_all();
        } else {
            send_key(e.code, e.down);
        }
    }
}

BoxAnswer BrowserFrontEnd::message_box(const std::string& caption, const std::string& text,
                                       BoxButtons buttons) {
    std::unique_lock<std::mutex> hold(page.lock);
    page.box = Box{true, box_text_lines(text), caption, buttons, BoxAnswer::failed, false};
    page.overlay_version.fetch_add(1);
    page.changed.wait(hold, [] { return page.box.answered; });
    const BoxAnswer answer = page.box.answer;
    page.box = Box{};
    page.overlay_version.fetch_add(1);
    return answer;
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

KeyboardState BrowserFrontEnd::keyboard_state() {
    return browser_keyboard_state(page.modifiers.load(std::memory_order_relaxed));
}

// ---- what the page calls, on the browser's main thread ----

// A DOM key event; true when the game takes the key, and the page should keep the browser
// from acting on it too.
PAGE_CALL int browser_key(const char* code, const char* key, int down, unsigned modifiers) {
    page.modifiers.store(modifiers, std::memory_order_relaxed);
    const uint32_t c = browser_key_code(code, key);
    if (c == 0) return 0;
    {
        std::lock_guard<std::mutex> hold(page.lock);
        page.events.push_back({c, down != 0, false});
    }
    page.changed.notify_all();
    return browser_key_kept_from_page(c) ? 1 : 0;
}

// The page lost the focus: its key releases will not come.
PAGE_CALL void browser_blur() {
    {
        std::lock_guard<std::mutex> hold(page.lock);
        page.events.push_back({0, false, true});
    }
    page.changed.notify_all();
}

// The page is being left.
PAGE_CALL void browser_close() {
    front_end_request_close();
}

// The newest frame, with any box over it, as RGBA bytes; null when nothing changed since the
// last call. The size is browser_picture_width x browser_picture_height.
PAGE_CALL const uint8_t* browser_take_picture() {
    DisplayFrame frame;
    if (!display_frame_take(frame)) return nullptr;
    const uint32_t overlay = page.overlay_version.load();
    if (frame.slot == picture.frame && overlay == picture.overlay && frame.presented)
        return nullptr;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgba.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    const size_t count = static_cast<size_t>(picture.width) * picture.height;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t px = frame.pixels[i];
        uint8_t* out = &picture.rgba[i * 4];
        out[0] = px >> 16 & 0xFF, out[1] = px >> 8 & 0xFF, out[2] = px & 0xFF, out[3] = 255;
    }
    display_frame_done(frame);
    picture.frame = frame.slot;
    picture.overlay = overlay;
    std::lock_guard<std::mutex> hold(page.lock);
    if (page.box.open) draw_box(picture, page.box);
    return picture.rgba.data();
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
