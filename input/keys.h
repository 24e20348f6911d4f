// SPDX-License-Identifier: GPL-3.0-or-later
// The key side of the runtime: presses and releases from the front end become the set of
// held keys and, for presses, PC-style (character, scan code) pairs in a 15-key ring that the
// program thread reads one key at a time.
//
// key_down / key_up run on the window thread (and on the host thread for the lock keys);
// kbd_inkey runs on the program thread. The ring has exactly one writer and one reader.
#pragma once

#include "base/platform.h"
#include "values/rt_string.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

// Key codes beyond the characters (1-255) and the extended keys (scan code x 256).
constexpr uint32_t key_num_lock = 100300;
constexpr uint32_t key_caps_lock = 100301;
constexpr uint32_t key_scroll_lock = 100302;
constexpr uint32_t key_right_shift = 100303;
constexpr uint32_t key_left_shift = 100304;
constexpr uint32_t key_right_ctrl = 100305;
constexpr uint32_t key_left_ctrl = 100306;
constexpr uint32_t key_right_alt = 100307;
constexpr uint32_t key_left_alt = 100308;
constexpr uint32_t key_pause = 100019;
constexpr uint32_t key_break = 100318;
// The extended keys: the scan code times 256.
constexpr uint32_t key_f1 = 0x3B00, key_f2 = 0x3C00, key_f3 = 0x3D00, key_f4 = 0x3E00;
constexpr uint32_t key_f5 = 0x3F00, key_f6 = 0x4000, key_f7 = 0x4100, key_f8 = 0x4200;
constexpr uint32_t key_f9 = 0x4300, key_f10 = 0x4400, key_f11 = 0x8500, key_f12 = 0x8600;
constexpr uint32_t key_home = 0x4700, key_arrow_up = 0x4800, key_page_up = 0x4900;
constexpr uint32_t key_arrow_left = 0x4B00, key_arrow_right = 0x4D00;
constexpr uint32_t key_end = 0x4F00, key_arrow_down = 0x5000, key_page_down = 0x5100;
constexpr uint32_t key_insert = 0x5200, key_delete = 0x5300;
// The character keys the runtime treats as keys rather than text.
constexpr uint32_t key_backspace = 8, key_tab = 9, key_enter = 13, key_escape = 27;
// Present in HeldKeys while the Scroll Lock toggle is on.
constexpr uint32_t key_scroll_lock_on = 200011;
// How the null character is held, so that code 0 can mean "no key" nowhere.
constexpr uint32_t key_null_held = 200013;

// One row of the key table: the scan code and the value to queue under each modifier state.
// 0 queues nothing; a value with a non-zero high byte queues (0, value / 256); any other value
// v queues (v, scan).
struct KeyCodeRow {
    int32_t scan, none, shift, ctrl, alt;
};
// Rows 0-255: character codes; row 256 + s: the extended key s x 256.
using KeyCodeTable = std::array<KeyCodeRow, 512>;
extern const KeyCodeTable key_code_table;

// The keys currently down, in the order they went down, without duplicates.
struct HeldKeys {
    std::mutex lock;
    std::vector<uint32_t> codes;
};

// The keyboard part of the emulated BIOS data page, kept at its PC offsets: status bytes at 23
// and 24, the ring's head and tail (low bytes of two 16-bit words) at 26 and 28, and sixteen
// two-byte slots at 30..61. Positions run 30, 32, ..., 60 and wrap from 62 back to 30.
// One thread writes the slots and moves tail, one reads them and moves head: the slot bytes
// are plain (in slots, at the same offsets), handed over by the release and acquire of the two
// positions, so that a thread sanitizer sees a hand-over that is not ordered.
struct KeyQueue {
    static constexpr uint8_t status0 = 23, status1 = 24, head = 26, tail = 28;
    static constexpr uint8_t first_slot = 30, past_last_slot = 62;
    std::array<std::atomic<uint8_t>, 64> bios{};
    std::array<uint8_t, 64> slots{};
    KeyQueue() {
        bios[head].store(first_slot, std::memory_order_relaxed);
        bios[tail].store(first_slot, std::memory_order_relaxed);
    }
};

// Everything the key side keeps; one per process, fresh again after kbd_reset.
struct KeyboardInput {
    HeldKeys held;
    KeyQueue queue;
    // Alt+Enter presses: full-screen requests a front end may look at (it never acts).
    std::atomic<uint32_t> fullscreen_requests{0};
    // Woken by every key queued: kbd_wait_ms waits on it.
    WakeSignal key_queued;
    std::atomic<void (*)(void*)> read_hook{nullptr};
    std::atomic<void*> read_hook_ctx{nullptr};
    std::atomic<void (*)(void*, uint8_t, uint8_t)> taken_hook{nullptr};
    std::atomic<void*> taken_hook_ctx{nullptr};
};
KeyboardInput& kbd_state();

// Empty HeldKeys, an empty ring with both positions at 30, no requests, no hooks.
// For start-up and tests; never while another thread presses keys.
void kbd_reset();

// A press: updates HeldKeys, handles Break, Pause and Alt+Enter, and queues the key's pair
// unless the table says nothing or the ring is full (the key is then lost).
void key_down(uint32_t code);
// A release: removes the key from HeldKeys; never queues anything.
void key_up(uint32_t code);

// The modifiers a key is typed with.
struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
};
// A key whose press and release come as one (a terminal's bytes, a script's or a line's key):
// the modifiers go down (the left-hand ones), the key goes down and up, the modifiers go up in
// reverse order. A front end that sees both edges of a key sends them with key_down / key_up.
void key_type(uint32_t code, KeyModifiers modifiers = {});

// The key that typed a control character (0-31) while Ctrl was held, for a front end that is
// handed the character rather than the key: 1-26 the letters (capitals with Shift), a line feed
// Enter (what Ctrl+Enter types), 28-31 \ ] ^ _, 0 the space bar; 27 stays Escape, which Ctrl+[
// cannot be told from. Any other code is its own key.
uint32_t key_of_ctrl_character(uint32_t code, bool shift);
// Break as the key side takes it: the Break key, or Pause or Scroll Lock with Ctrl held (a PC
// keyboard's Ctrl+Break is either, as the system names it). key_down ends the game on it, and
// a box answers it with the answer that ends the game.
bool key_is_break(uint32_t code, bool ctrl);
// Lets go of every key held down, for releases that will never come: the front end lost the
// focus, or a box took the keys meanwhile. The lock keys' toggles (Caps Lock and Num Lock on,
// the Scroll Lock mark), which the host keeps in step with the system, stay.
void kbd_release_all();
bool is_held(uint32_t code);
// Add or remove a code without any event handling (the host's Scroll Lock toggle,
// key_scroll_lock_on).
void kbd_held_add(uint32_t code);
void kbd_held_remove(uint32_t code);
// Rewrites the BIOS shift-state bytes from HeldKeys.
void kbd_refresh_status();

// The next queued key as a temporary: one character, or NUL plus scan code for an extended
// key; the empty string when nothing is queued or an error is pending.
RtString* kbd_inkey();
bool kbd_queue_empty();
// Whether the ring holds all the keys it can: a key pressed now would be lost. A front end that
// keeps keys typed ahead hands the next one over once this is false.
bool kbd_queue_full();
// Waits until a key is queued, an error is pending or the program is to stop, for at most ms
// milliseconds; a key queued meanwhile ends the wait at once. Program thread.
void kbd_wait_ms(int ms);
// A wait for the player (line input, the end prompt) reads the queue as a poll every
// kbd_poll_ms would. The reads right after the wait begins, or after a key, come at that pace,
// so that a front end watching the reads hears the wait as it always did (two empty reads in a
// row); after that the wait sleeps until a key comes.
constexpr int kbd_poll_ms = 10;
constexpr int kbd_polls_at_pace = 2;
// The wait before such a read, empty_polls being the reads that found nothing since the wait
// began or since its last key. It ends at once when a key is queued or the program is to stop.
// A wait that ends sooner than a whole poll with nothing queued (a virtual clock's step of one
// millisecond, an error pending) is made up to the poll: on a virtual clock every read then comes
// exactly when the poll's would. Program thread.
void kbd_wait_poll(int empty_polls);
// Ends every wait for a key at once (the program is to stop).
void kbd_wake_waits();
uint32_t kbd_fullscreen_requests();

// The headless runner's hook: called by every kbd_inkey after its pending-error test and before
// it looks at the ring, so that the runner can feed keys just in time. nullptr removes it.
void kbd_set_read_hook(void (*hook)(void* ctx), void* ctx);
// A text front end's hook: called by kbd_inkey with each key it takes from the ring (its
// character and scan code), before the game acts on it, so that what the screen shows then is
// what the player had when typing it. nullptr removes it.
void kbd_set_taken_hook(void (*hook)(void* ctx, uint8_t character, uint8_t scan), void* ctx);
