// SPDX-License-Identifier: GPL-3.0-or-later
// key_down and key_up keep HeldKeys and feed the KeyQueue through the KeyCodeTable; kbd_inkey
// drains the queue on the program thread.
#include "input/keys.h"

#include "base/flags.h"
#include "base/platform.h"
#include "errors/errors.h"
#include "screen/display_watch.h"

#include <algorithm>

namespace {

// A character row: code, scan code, then the values with no modifier, Shift, Ctrl and Alt.
struct CharacterRow {
    // code is the row's index in the table and is below 256. scan is queued beside any column
    // value whose high byte is zero.
    int32_t code, scan, none, shift, ctrl, alt;
};

// US layout. Every character not listed has scan code 0 and is queued as (character, 0).
constexpr CharacterRow character_rows[] = {
    {8 /* Backspace */, 14, 8, 8, 127, 0x0E00},
    {9 /* Tab */, 15, 9, 0x0F00, 0x9400, 0},
    {13 /* Enter */, 28, 13, 13, 10, 0},
    {27 /* Esc */, 1, 27, 27, 27, 0},
    {' ', 57, ' ', ' ', ' ', 0},
    {'!', 2, '!', '!', 0, 0x7800},
    {'"', 40, '"', '"', 0, 0x2800},
    {'#', 4, '#', '#', 0, 0x7A00},
    {'$', 5, '$', '$', 0, 0x7B00},
    {'%', 6, '%', '%', 0, 0x7C00},
    {'&', 8, '&', '&', 0, 0x7E00},
    {'\'', 40, '\'', '\'', 0, 0x2800},
    {'(', 10, '(', '(', 0, 0x8000},
    {')', 11, ')', ')', 0, 0x8100},
    {'*', 9, '*', '*', 0, 0x7F00},
    {'+', 13, '+', '+', 0, 0x8300},
    {',', 51, ',', ',', 0, 0x3300},
    {'-', 12, '-', '-', 31, 0x8200},
    {'.', 52, '.', '.', 0, 0x3400},
    {'/', 53, '/', '/', 0, 0x3500},
    {'0', 11, '0', '0', 0, 0x8100},
    {'1', 2, '1', '1', 0, 0x7800},
    {'2', 3, '2', '2', 0x0300, 0x7900},
    {'3', 4, '3', '3', 0, 0x7A00},
    {'4', 5, '4', '4', 0, 0x7B00},
    {'5', 6, '5', '5', 0, 0x7C00},
    {'6', 7, '6', '6', 30, 0x7D00},
    {'7', 8, '7', '7', 0, 0x7E00},
    {'8', 9, '8', '8', 0, 0x7F00},
    {'9', 10, '9', '9', 0, 0x8000},
    {':', 39, ':', ':', 0, 0x2700},
    {';', 39, ';', ';', 0, 0x2700},
    {'<', 51, '<', '<', 0, 0x3300},
    {'=', 13, '=', '=', 0, 0x8300},
    {'>', 52, '>', '>', 0, 0x3400},
    {'?', 53, '?', '?', 0, 0x3500},
    {'@', 3, '@', '@', 0x0300, 0x7900},
    {'A', 30, 'A', 'A', 1, 0x1E00},
    {'B', 48, 'B', 'B', 2, 0x3000},
    {'C', 46, 'C', 'C', 3, 0x2E00},
    {'D', 32, 'D', 'D', 4, 0x2000},
    {'E', 18, 'E', 'E', 5, 0x1200},
    {'F', 33, 'F', 'F', 6, 0x2100},
    {'G', 34, 'G', 'G', 7, 0x2200},
    {'H', 35, 'H', 'H', 8, 0x2300},
    {'I', 23, 'I', 'I', 9, 0x1700},
    {'J', 36, 'J', 'J', 10, 0x2400},
    {'K', 37, 'K', 'K', 11, 0x2500},
    {'L', 38, 'L', 'L', 12, 0x2600},
    {'M', 50, 'M', 'M', 13, 0x3200},
    {'N', 49, 'N', 'N', 14, 0x3100},
    {'O', 24, 'O', 'O', 15, 0x1800},
    {'P', 25, 'P', 'P', 16, 0x1900},
    {'Q', 16, 'Q', 'Q', 17, 0x1000},
    {'R', 19, 'R', 'R', 18, 0x1300},
    {'S', 31, 'S', 'S', 19, 0x1F00},
    {'T', 20, 'T', 'T', 20, 0x1400},
    {'U', 22, 'U', 'U', 21, 0x1600},
    {'V', 47, 'V', 'V', 22, 0x2F00},
    {'W', 17, 'W', 'W', 23, 0x1100},
    {'X', 45, 'X', 'X', 24, 0x2D00},
    {'Y', 21, 'Y', 'Y', 25, 0x1500},
    {'Z', 44, 'Z', 'Z', 26, 0x2C00},
    {'[', 26, '[', '[', 27, 0x1A00},
    {'\\', 43, '\\', '\\', 28, 0x2B00},
    {']', 27, ']', ']', 29, 0x1B00},
    {'^', 7, '^', '^', 30, 0x7D00},
    {'_', 12, '_', '_', 31, 0x8200},
    {'`', 41, '`', '`', 0, 0x2900},
    {'a', 30, 'a', 'a', 1, 0x1E00},
    {'b', 48, 'b', 'b', 2, 0x3000},
    {'c', 46, 'c', 'c', 3, 0x2E00},
    {'d', 32, 'd', 'd', 4, 0x2000},
    {'e', 18, 'e', 'e', 5, 0x1200},
    {'f', 33, 'f', 'f', 6, 0x2100},
    {'g', 34, 'g', 'g', 7, 0x2200},
    {'h', 35, 'h', 'h', 8, 0x2300},
    {'i', 23, 'i', 'i', 9, 0x1700},
    {'j', 36, 'j', 'j', 10, 0x2400},
    {'k', 37, 'k', 'k', 11, 0x2500},
    {'l', 38, 'l', 'l', 12, 0x2600},
    {'m', 50, 'm', 'm', 13, 0x3200},
    {'n', 49, 'n', 'n', 14, 0x3100},
    {'o', 24, 'o', 'o', 15, 0x1800},
    {'p', 25, 'p', 'p', 16, 0x1900},
    {'q', 16, 'q', 'q', 17, 0x1000},
    {'r', 19, 'r', 'r', 18, 0x1300},
    {'s', 31, 's', 's', 19, 0x1F00},
    {'t', 20, 't', 't', 20, 0x1400},
    {'u', 22, 'u', 'u', 21, 0x1600},
    {'v', 47, 'v', 'v', 22, 0x2F00},
    {'w', 17, 'w', 'w', 23, 0x1100},
    {'x', 45, 'x', 'x', 24, 0x2D00},
    {'y', 21, 'y', 'y', 25, 0x1500},
    {'z', 44, 'z', 'z', 26, 0x2C00},
    {'{', 26, '{', '{', 27, 0x1A00},
    {'|', 43, '|', '|', 28, 0x2B00},
    {'}', 27, '}', '}', 29, 0x1B00},
    {'~', 41, '~', '~', 0, 0x2900},
};
// Guards the row count, so a row added or dropped by mistake fails the build.
static_assert(std::size(character_rows) == 99, "US keyboard: 48 keys, 99 characters");

// Extended keys: scan code, then no modifier, Shift, Ctrl and Alt (all queued as (0, v / 256)).
struct ExtendedRow {
    // scan places the row at index 256 + scan. Every column value here has a nonzero high byte, so
    // push_value always queues (0, value >> 8) for these rows.
    int32_t scan, none, shift, ctrl, alt;
};
constexpr ExtendedRow extended_rows[] = {
    {59, 0x3B00, 0x5400, 0x5E00, 0x6800}, // F1
    {60, 0x3C00, 0x5500, 0x5F00, 0x6900}, {61, 0x3D00, 0x5600, 0x6000, 0x6A00},
    {62, 0x3E00, 0x5700, 0x6100, 0x6B00}, {63, 0x3F00, 0x5800, 0x6200, 0x6C00},
    {64, 0x4000, 0x5900, 0x6300, 0x6D00}, {65, 0x4100, 0x5A00, 0x6400, 0x6E00},
    {66, 0x4200, 0x5B00, 0x6500, 0x6F00}, {67, 0x4300, 0x5C00, 0x6600, 0x7000},
    {68, 0x4400, 0x5D00, 0x6700, 0x7100}, // F10
    {87, 0x8500, 0x8500, 0x8900, 0x8B00}, // F11
    {88, 0x8600, 0x8600, 0x8A00, 0x8C00}, // F12
    {71, 0x4700, 0x4700, 0x7700, 0x9700}, // Home
    {72, 0x4800, 0x4800, 0x8D00, 0x9800}, // Up
    {73, 0x4900, 0x4900, 0x8400, 0x9900}, // Page Up
    {75, 0x4B00, 0x4B00, 0x7300, 0x9B00}, // Left
    {77, 0x4D00, 0x4D00, 0x7400, 0x9D00}, // Right
    {79, 0x4F00, 0x4F00, 0x7500, 0x9F00}, // End
    {80, 0x5000, 0x5000, 0x9100, 0xA000}, // Down
    {81, 0x5100, 0x5100, 0x7600, 0xA100}, // Page Down
    {82, 0x5200, 0x5200, 0x9200, 0xA200}, // Insert
    {83, 0x5300, 0x5300, 0x9300, 0xA300}, // Delete
};
static_assert(std::size(extended_rows) == 22);

// Character rows sit at their code and extended rows at 256 + scan. Rows that are not listed stay
// zero-initialised, so a scan of 0 marks an index with no row.
constexpr KeyCodeTable build_key_code_table() {
    KeyCodeTable t{};
    for (const CharacterRow& r : character_rows)
        t[r.code] = {r.scan, r.none, r.shift, r.ctrl, r.alt};
    for (const ExtendedRow& r : extended_rows)
        t[256 + r.scan] = {r.scan, r.none, r.shift, r.ctrl, r.alt};
    return t;
}

} // namespace

// The table is built at compile time so that the static_asserts below can check entries; queue_key
// reads the run-time copy.
constexpr KeyCodeTable key_code_table_data = build_key_code_table();
const KeyCodeTable key_code_table = key_code_table_data;
static_assert(key_code_table_data.size() == 512);
static_assert(key_code_table_data['a'].scan == 30 && key_code_table_data['A'].ctrl == 1);
static_assert(key_code_table_data[256 + 72].ctrl == 0x8D00);
static_assert(key_code_table_data[','].scan == 51 && key_code_table_data[127].scan == 0);

namespace {

// The one keyboard state, shared by the key_down and key_up callers and by kbd_inkey. held is
// guarded by its mutex, and the queue by atomics.
KeyboardInput keyboard;

struct Modifiers {
    bool shift, ctrl, alt;
};

// A linear search; the caller must already hold held.lock.
bool held_locked(const HeldKeys& h, uint32_t code) {
    return std::find(h.codes.begin(), h.codes.end(), code) != h.codes.end();
}

// Adding a code that is already held changes nothing. A repeated key_down therefore leaves one
// entry, and a single key_up releases it.
void add_locked(HeldKeys& h, uint32_t code) {
    if (!held_locked(h, code)) h.codes.push_back(code);
}

void remove_locked(HeldKeys& h, uint32_t code) {
    auto at = std::find(h.codes.begin(), h.codes.end(), code);
    if (at != h.codes.end()) h.codes.erase(at);
}

// A key on either side counts, so holding only right Ctrl gives ctrl true.
Modifiers modifiers_locked(const HeldKeys& h) {
    return {held_locked(h, key_right_shift) || held_locked(h, key_left_shift),
            held_locked(h, key_right_ctrl) || held_locked(h, key_left_ctrl),
            held_locked(h, key_right_alt) || held_locked(h, key_left_alt)};
}

// The BIOS shift-state bytes: 0x417 (right/left Shift, Ctrl, Alt, the three lock toggles) and
// 0x418 (left Ctrl, left Alt, Scroll Lock held). Insert and pause states are not kept.
void refresh_status_locked(const HeldKeys& h) {
    // Shift keeps one bit per side in status0, while Ctrl and Alt take one bit for either side
    // there, and the left-side bits go to status1. For example, left Ctrl alone sets 0x04 in
    // status0 and 0x01 in status1.
    const Modifiers m = modifiers_locked(h);
    uint8_t s0 = 0, s1 = 0;
    if (held_locked(h, key_right_shift)) s0 |= 0x01;
    if (held_locked(h, key_left_shift)) s0 |= 0x02;
    if (m.ctrl) s0 |= 0x04;
    if (m.alt) s0 |= 0x08;
    // key_scroll_lock_on is the toggled state, at 0x10 of status0. key_scroll_lock, at 0x10 of
    // status1, is the key being held.
    if (held_locked(h, key_scroll_lock_on)) s0 |= 0x10;
    if (held_locked(h, key_num_lock)) s0 |= 0x20;
    if (held_locked(h, key_caps_lock)) s0 |= 0x40;
    if (held_locked(h, key_left_ctrl)) s1 |= 0x01;
    if (held_locked(h, key_left_alt)) s1 |= 0x02;
    if (held_locked(h, key_scroll_lock)) s1 |= 0x10;
    keyboard.queue.bios[KeyQueue::status0].store(s0, std::memory_order_relaxed);
    keyboard.queue.bios[KeyQueue::status1].store(s1, std::memory_order_relaxed);
}

// Each entry is a (character, scan) pair, so positions step by two and wrap from past_last_slot
// back to first_slot.
uint8_t next_position(uint8_t p) {
    p = static_cast<uint8_t>(p + 2);
    return p == KeyQueue::past_last_slot ? KeyQueue::first_slot : p;
}

// Writer side: the slot bytes are stored before tail moves, and tail is published with release
// so that the reader, acquiring tail, sees them.
void push_pair(uint8_t character, uint8_t scan) {
    KeyQueue& q = keyboard.queue;
    const uint8_t tail = q.bios[KeyQueue::tail].load(std::memory_order_relaxed);
    // A push that would make tail equal head is refused, so one pair always stays empty and head
    // == tail can only mean an empty queue.
    const uint8_t next = next_position(tail);
    if (next == q.bios[KeyQueue::head].load(std::memory_order_acquire)) return; // full: lost
    q.slots[tail] = character;
    q.slots[tail + 1] = scan;
    q.bios[KeyQueue::tail].store(next, std::memory_order_release);
}

// Pushes what the table says for a value; false when the value queues nothing.
bool push_value(int32_t value, int32_t scan) {
    // A zero column value means the combination queues nothing; Ctrl with '!' is an example.
    if (value == 0) return false;
    // A value with a high byte queues (0, high byte) and drops its low byte, so Shift+Tab's 0x0F00
    // gives (0, 15). Any other value goes out with the row's scan, so Ctrl+Backspace gives (127,
    // 14).
    if (value & 0xFF00)
        push_pair(0, static_cast<uint8_t>(value >> 8));
    else
        push_pair(static_cast<uint8_t>(value), static_cast<uint8_t>(scan));
    return true;
}

// Alt outranks Ctrl and Ctrl outranks Shift, so Ctrl+Shift+'a' takes the ctrl column and queues
// (1, 30).
int32_t column(const KeyCodeRow& row, Modifiers m) {
    if (m.alt) return row.alt;
    if (m.ctrl) return row.ctrl;
    return m.shift ? row.shift : row.none;
}

void queue_key(uint32_t code, Modifiers m) {
    // Turning key_null_held back into 0 reads row 0, which no character row fills, so it queues
    // (0, 0).
    if (code == key_null_held) code = 0;
    if (code <= 255) {
        const KeyCodeRow& row = key_code_table[code];
        // A scan of 0 marks a row that no CharacterRow filled, such as 127 or any code from 128
        // up. Such a code goes out as (code, 0) whatever the modifiers.
        if (row.scan == 0) {
            push_pair(static_cast<uint8_t>(code), 0);
            return;
        }
        push_value(column(row, m), row.scan);
        return;
    }
    if (code <= 0xFFFF) {
        // The scan code is the code's high byte. For example, 0x4800 reads row 256 + 72, and with
        // Ctrl its value 0x8D00 queues (0, 0x8D).
        const uint32_t scan = code >> 8;
        const KeyCodeRow& row = key_code_table[256 + scan];
        // A scan with no extended row still queues (0, scan), whatever the modifiers.
        if (row.none == 0) {
            push_pair(0, static_cast<uint8_t>(scan));
            return;
        }
        push_value(column(row, m), row.scan);
    }
    // Modifiers, locks and the other special codes queue nothing.
}

} // namespace

KeyboardInput& kbd_state() {
    return keyboard;
}

// The status bytes and slots are zeroed, then head and tail are set to first_slot with tail
// released last. The hooks and the Alt+Enter count go back to none.
void kbd_reset() {
    {
        std::lock_guard<std::mutex> hold(keyboard.held.lock);
        keyboard.held.codes.clear();
    }
    for (auto& b : keyboard.queue.bios)
        b.store(0, std::memory_order_relaxed);
    keyboard.queue.slots.fill(0);
    keyboard.queue.bios[KeyQueue::head].store(KeyQueue::first_slot, std::memory_order_relaxed);
    keyboard.queue.bios[KeyQueue::tail].store(KeyQueue::first_slot, std::memory_order_release);
    keyboard.fullscreen_requests.store(0, std::memory_order_relaxed);
    keyboard.read_hook.store(nullptr, std::memory_order_relaxed);
    keyboard.read_hook_ctx.store(nullptr, std::memory_order_relaxed);
    keyboard.taken_hook.store(nullptr, std::memory_order_relaxed);
    keyboard.taken_hook_ctx.store(nullptr, std::memory_order_relaxed);
}

void key_down(uint32_t code) {
    // Code 0 is kept in the held set as key_null_held; queue_key turns it back into 0.
    if (code == 0) code = key_null_held;
    Modifiers m;
    {
        std::lock_guard<std::mutex> hold(keyboard.held.lock);
        add_locked(keyboard.held, code);
        m = modifiers_locked(keyboard.held);
        refresh_status_locked(keyboard.held);
    }
    // Break is tested before pause, so Ctrl+Pause ends the program instead of pausing it. A break
    // key is never queued.
    if (key_is_break(code, m.ctrl)) {
        process_flags().end.store(1, std::memory_order_relaxed);
        display_wake_host();
        return;
    }
    if (code == key_pause || (code == key_num_lock && m.ctrl)) {
        process_flags().pause.fetch_or(1, std::memory_order_relaxed);
        process_flags().attention.store(1, std::memory_order_relaxed);
        return;
    }
    // Any press while the pause bit is set clears it, a modifier key included, since modifiers
    // reach this point too.
    if (process_flags().pause.load(std::memory_order_relaxed) & 1) {
        // The key that ends a pause is not queued.
        process_flags().pause.fetch_and(static_cast<uint8_t>(~1u), std::memory_order_relaxed);
        return;
    }
    // Alt+Enter only adds to the count that kbd_fullscreen_requests reads; nothing is queued.
    if (m.alt && code == key_enter) {
        keyboard.fullscreen_requests.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    queue_key(code, m);
    // The wake comes even when the queue was full or the key queued nothing. A waiting kbd_wait_ms
    // then rechecks its ready test.
    keyboard.key_queued.wake();
}

// A release only updates the held set and the status bytes. Nothing is queued, and a code that was
// never pressed is ignored.
void key_up(uint32_t code) {
    if (code == 0) code = key_null_held;
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    remove_locked(keyboard.held, code);
    refresh_status_locked(keyboard.held);
}

// Modifiers go down as Shift, Ctrl, Alt and come up in reverse, so the key is queued with all of
// them held. The left-side codes are used, and one already held by a real key is released at the
// end as well.
void key_type(uint32_t code, KeyModifiers modifiers) {
    if (modifiers.shift) key_down(key_left_shift);
    if (modifiers.ctrl) key_down(key_left_ctrl);
    if (modifiers.alt) key_down(key_left_alt);
    key_down(code);
    key_up(code);
    if (modifiers.alt) key_up(key_left_alt);
    if (modifiers.ctrl) key_up(key_left_ctrl);
    if (modifiers.shift) key_up(key_left_shift);
}

// Returns the key whose Ctrl column yields the character: 1 gives 'a' ('A' with shift), 26 gives
// 'z', and 28 to 31 give '\\', ']', '^', '_'. Because 10 is tested before the letter range, it
// becomes Enter, while 8, 9 and 13 become 'h', 'i', 'm'. 0 becomes a space, and 27 and above pass
// through unchanged.
uint32_t key_of_ctrl_character(uint32_t code, bool shift) {
    if (code == 0) return ' ';
    if (code == 10) return key_enter;
    if (code <= 26) return code + (shift ? 'A' - 1 : 'a' - 1);
    if (code >= 28 && code <= 31) return code + ('\\' - 28);
    return code;
}

bool key_is_break(uint32_t code, bool ctrl) {
    return code == key_break || (ctrl && (code == key_pause || code == key_scroll_lock));
}

// Releases every held key, modifiers included, but keeps the Caps, Num and Scroll Lock states. No
// key_up logic runs for the released keys.
void kbd_release_all() {
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    std::erase_if(keyboard.held.codes, [](uint32_t code) {
        return code != key_scroll_lock_on && code != key_caps_lock && code != key_num_lock;
    });
    refresh_status_locked(keyboard.held);
}

bool is_held(uint32_t code) {
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    return held_locked(keyboard.held, code);
}

// These change only the held set, with no status refresh and no queuing. Call kbd_refresh_status
// afterwards when the status bytes must match.
void kbd_held_add(uint32_t code) {
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    add_locked(keyboard.held, code);
}

void kbd_held_remove(uint32_t code) {
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    remove_locked(keyboard.held, code);
}

void kbd_refresh_status() {
    std::lock_guard<std::mutex> hold(keyboard.held.lock);
    refresh_status_locked(keyboard.held);
}

RtString* kbd_inkey() {
    // With an error pending, an empty string is returned and the queue is left untouched.
    if (err_pending()) return rts_new(0, 1);
    // Acquire pairs with the release in kbd_set_read_hook: the context is stored first.
    if (auto hook = keyboard.read_hook.load(std::memory_order_acquire)) {
        hook(keyboard.read_hook_ctx.load(std::memory_order_relaxed));
    }
    host_sleep(0);
    RtString* key = rts_new(2, 1);
    KeyQueue& q = keyboard.queue;
    const uint8_t head = q.bios[KeyQueue::head].load(std::memory_order_relaxed);
    // head == tail is the empty queue, so the string is returned with length 0.
    if (head == q.bios[KeyQueue::tail].load(std::memory_order_acquire)) {
        key->len = 0;
        return key;
    }
    key->data[0] = q.slots[head];
    key->data[1] = q.slots[head + 1];
    // A nonzero character gives a one-byte string. (0, scan) stays a two-byte pair, except that
    // (0, 0), queued for code 0, gives a single zero byte.
    if (key->data[0] != 0 || key->data[1] == 0) key->len = 1;
    // Release: the writer may reuse the slot only after these bytes were copied.
    q.bios[KeyQueue::head].store(next_position(head), std::memory_order_release);
    // The taken hook runs after head has moved and receives the pair as queued, even when only one
    // byte is returned.
    if (auto hook = keyboard.taken_hook.load(std::memory_order_acquire)) {
        hook(keyboard.taken_hook_ctx.load(std::memory_order_relaxed),
             static_cast<uint8_t>(key->data[0]), static_cast<uint8_t>(key->data[1]));
    }
    return key;
}

namespace {
// How long a wait for the player sleeps once its reads at the poll's pace are over: a key or the
// stop ends it sooner, so this only bounds what a wake that went missing could cost.
constexpr int idle_poll_ms = 1000;

// The stop flag ends a keyboard wait just as a queued key or a pending error does.
bool stopping() {
    return process_flags().stop.load(std::memory_order_relaxed) != 0;
}
} // namespace

void kbd_wait_ms(int ms) {
    // A pending error or a stop ends even a long wait before its time is up.
    const auto ready = [] { return !kbd_queue_empty() || err_pending() || stopping(); };
    // A wait longer than a poll tells the host that nothing changes meanwhile; when something
    // ends it, the host is woken to take up its cadence again.
    const bool long_wait = ms > kbd_poll_ms;
    if (long_wait) process_flags().player_wait.store(1, std::memory_order_relaxed);
    platform().wait_ms(ms, keyboard.key_queued, ready);
    if (!long_wait) return;
    process_flags().player_wait.store(0, std::memory_order_relaxed);
    // The host is woken only when ready() still holds after the wait, so a wait that timed out
    // with nothing changed leaves it alone.
    if (ready()) display_wake_host();
}

void kbd_wait_poll(int empty_polls) {
    // The first kbd_polls_at_pace empty polls wait kbd_poll_ms each, and later ones wait
    // idle_poll_ms. If a wait is cut short while the queue stays empty, for example by a pending
    // error, the rest of kbd_poll_ms is slept, so empty polls never run faster than one per
    // kbd_poll_ms.
    const int64_t from = clock_ms();
    kbd_wait_ms(empty_polls < kbd_polls_at_pace ? kbd_poll_ms : idle_poll_ms);
    const int64_t waited = clock_ms() - from;
    if (waited < kbd_poll_ms && kbd_queue_empty() && !stopping())
        host_sleep(static_cast<int>(kbd_poll_ms - waited));
}

void kbd_wake_waits() {
    keyboard.key_queued.wake();
}

// The result can be stale as soon as it returns, because key_down and kbd_inkey may move tail and
// head on other threads.
bool kbd_queue_empty() {
    const KeyQueue& q = keyboard.queue;
    return q.bios[KeyQueue::head].load(std::memory_order_acquire) ==
           q.bios[KeyQueue::tail].load(std::memory_order_acquire);
}

// Uses the same test as push_pair, so true means the next queued pair would be dropped.
bool kbd_queue_full() {
    const KeyQueue& q = keyboard.queue;
    return next_position(q.bios[KeyQueue::tail].load(std::memory_order_acquire)) ==
           q.bios[KeyQueue::head].load(std::memory_order_acquire);
}

// A running count of Alt+Enter presses since kbd_reset.
uint32_t kbd_fullscreen_requests() {
    return keyboard.fullscreen_requests.load(std::memory_order_relaxed);
}

// A null hook turns the call off, since kbd_inkey tests the loaded pointer before calling it.
void kbd_set_read_hook(void (*hook)(void* ctx), void* ctx) {
    keyboard.read_hook_ctx.store(ctx, std::memory_order_relaxed);
    keyboard.read_hook.store(hook, std::memory_order_release);
}

// kbd_inkey calls this hook with each pair it removes from the queue. The context is stored before
// the hook, as for the read hook.
void kbd_set_taken_hook(void (*hook)(void* ctx, uint8_t character, uint8_t scan), void* ctx) {
    keyboard.taken_hook_ctx.store(ctx, std::memory_order_relaxed);
    keyboard.taken_hook.store(hook, std::memory_order_release);
}
