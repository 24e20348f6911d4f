// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's lock and modifier keys as the operating system has them, handed to the key
// side at start-up and kept in line on the host cycle.
#include "runtime/host.h"

#include "base/platform.h"
#include "input/keys.h"

namespace {

void sync_lock(uint32_t code, bool os_on) {
    if (os_on == is_held(code)) return;
    if (os_on) {
        key_down(code);
    } else {
        key_up(code);
    }
    kbd_refresh_status();
}

} // namespace

void host_seed_keyboard() {
    const KeyboardState os = platform().keyboard_state();
    if (os.scroll_lock_on) kbd_held_add(key_scroll_lock_on);
    const struct {
        bool down;
        uint32_t code;
    } keys[] = {
        {os.scroll_lock_held, key_scroll_lock}, {os.left_shift, key_left_shift},
        {os.right_shift, key_right_shift},      {os.left_ctrl, key_left_ctrl},
        {os.right_ctrl, key_right_ctrl},        {os.left_alt, key_left_alt},
        {os.right_alt, key_right_alt},          {os.caps_lock_on, key_caps_lock},
        {os.num_lock_on, key_num_lock},
    };
    for (const auto& k : keys) {
        if (k.down) key_down(k.code);
    }
    kbd_refresh_status();
}

void host_sync_lock_keys() {
    const KeyboardState os = platform().keyboard_state();
    if (os.scroll_lock_on != is_held(key_scroll_lock_on)) {
        if (os.scroll_lock_on) {
            kbd_held_add(key_scroll_lock_on);
        } else {
            kbd_held_remove(key_scroll_lock_on);
        }
        kbd_refresh_status();
    }
    sync_lock(key_caps_lock, os.caps_lock_on);
    sync_lock(key_num_lock, os.num_lock_on);
}
