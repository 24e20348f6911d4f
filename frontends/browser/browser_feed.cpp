// Threads: the hooks and boxes on the program thread, a refused box key on the window thread,
// the end on whichever ends the process, the page's calls on the browser's main thread; one lock.
#include "frontends/browser/browser_feed.h"

#include "input/keys.h"
#include "runtime/text_feed.h"

#include <emscripten/em_asm.h>

#include <mutex>

#define PAGE_CALL extern "C" __attribute__((used, visibility("default")))

namespace {

struct PageFeed {
    std::mutex lock;
    LiveFeed live;
    // The page was told of text it has not taken yet.
    bool told = false;
};
PageFeed page_feed;

// After every change: the page takes the text at its next turn, once for a burst of them.
void tell_page(std::unique_lock<std::mutex>&) {
    if (page_feed.live.text.empty() || page_feed.told) return;
    page_feed.told = true;
    MAIN_THREAD_ASYNC_EM_ASM({
        if (window.risenFeedReady) risenFeedReady();
    });
}

void on_read(void*) {
    const bool empty = kbd_queue_empty();
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_read(page_feed.live, empty);
    tell_page(hold);
}

void on_taken(void*, uint8_t character, uint8_t scan) {
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_taken(page_feed.live, character != 0 ? character : scan * 256u);
    tell_page(hold);
}

} // namespace

void browser_feed_start() {
    kbd_set_read_hook(on_read, nullptr);
    kbd_set_taken_hook(on_taken, nullptr);
}

void browser_feed_box(const std::string& caption, const std::string& text, BoxButtons buttons) {
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_box(page_feed.live, caption, text, buttons);
    tell_page(hold);
}

void browser_feed_box_refused(uint32_t code, BoxButtons buttons) {
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_box_refused(page_feed.live, code, buttons);
    tell_page(hold);
}

void browser_feed_box_answered() {
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_box_answered(page_feed.live);
    tell_page(hold);
}

void browser_feed_end() {
    std::unique_lock<std::mutex> hold(page_feed.lock);
    live_feed_end(page_feed.live);
    tell_page(hold);
}

// ---- what the page calls, on the browser's main thread ----

// The text written since the last call (UTF-8), valid until the next call.
PAGE_CALL const char* browser_feed_take() {
    static std::string taken;
    std::lock_guard<std::mutex> hold(page_feed.lock);
    taken.swap(page_feed.live.text);
    page_feed.live.text.clear();
    page_feed.told = false;
    return taken.c_str();
}

// The question asked last (a box's caption and text while one is open), valid until the next
// call.
PAGE_CALL const char* browser_question() {
    static std::string question;
    std::lock_guard<std::mutex> hold(page_feed.lock);
    question = page_feed.live.question;
    return question.c_str();
}

// What the game waited for when it asked the question asked last: 0 a key, 1 a line of
// numbers, 2 a line of text.
PAGE_CALL int browser_waits_for() {
    std::lock_guard<std::mutex> hold(page_feed.lock);
    return static_cast<int>(page_feed.live.question_waits);
}

// The cursor's row up to the cursor: the question with what the player has typed so far (the
// text view shows it under the text), valid until the next call.
PAGE_CALL const char* browser_cursor_row() {
    static std::string row;
    const FeedScreen now = feed_take_screen();
    row.clear();
    if (now.cursor_row >= 0 && static_cast<size_t>(now.cursor_row) < now.rows.size())
        row = feed_text(feed_trim(now.rows[now.cursor_row], now.cursor_col), false);
    return row.c_str();
}
