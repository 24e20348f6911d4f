#include "frontends/browser/browser_keys.h"

#include "input/keys.h"
#include "screen/cp437.h"

#include <array>

namespace {

struct NamedKey {
    std::string_view name;
    uint32_t code;
};

constexpr std::array<NamedKey, 46> named_keys{{
    {"Enter", key_enter},
    {"NumpadEnter", key_enter},
    {"Backspace", key_backspace},
    {"Tab", key_tab},
    {"Escape", key_escape},
    {"ArrowUp", key_arrow_up},
    {"ArrowDown", key_arrow_down},
    {"ArrowLeft", key_arrow_left},
    {"ArrowRight", key_arrow_right},
    {"Home", key_home},
    {"End", key_end},
    {"PageUp", key_page_up},
    {"PageDown", key_page_down},
    {"Insert", key_insert},
    {"Delete", key_delete},
    {"F1", key_f1},
    {"F2", key_f2},
    {"F3", key_f3},
    {"F4", key_f4},
    {"F5", key_f5},
    {"F6", key_f6},
    {"F7", key_f7},
    {"F8", key_f8},
    {"F9", key_f9},
    {"F10", key_f10},
    {"F11", key_f11},
    {"F12", key_f12},
    {"Pause", key_pause},
    // Ctrl+Pause is Break; browsers name it by what it does.
    {"Cancel", key_break},
    {"ShiftLeft", key_left_shift},
    {"ShiftRight", key_right_shift},
    {"ControlLeft", key_left_ctrl},
    {"ControlRight", key_right_ctrl},
    {"AltLeft", key_left_alt},
    {"AltRight", key_right_alt},
    {"CapsLock", key_caps_lock},
    {"NumLock", key_num_lock},
    {"ScrollLock", key_scroll_lock},
    // Key names that differ from the codes: the keypad with Num Lock off, old browsers.
    {"Up", key_arrow_up},
    {"Down", key_arrow_down},
    {"Left", key_arrow_left},
    {"Right", key_arrow_right},
    {"Esc", key_escape},
    {"Del", key_delete},
    {"Shift", key_left_shift},
    {"Control", key_left_ctrl},
}};

uint32_t named(std::string_view name) {
    for (const NamedKey& k : named_keys)
        if (k.name == name) return k.code;
    return 0;
}

} // namespace

uint32_t browser_key_code(std::string_view code, std::string_view key, bool ctrl) {
    // Ctrl+Pause: the code stays Pause, and the key says Cancel (Windows) or Pause (Linux).
    if (key == "Cancel") return key_break;
    if (const uint32_t c = named(code)) return key_is_break(c, ctrl) ? key_break : c;
    if (const uint32_t c = named(key)) return c;
    if (key.empty()) return 0;
    const std::string text(key);
    size_t pos = 0;
    const int c = cp437_from_utf8(text, pos);
    // A name of more than one character (Dead, Unidentified, AltGraph ...) is no character.
    if (c <= 0 || pos != text.size()) return 0;
    return static_cast<uint32_t>(c);
}

bool browser_key_kept_from_page(uint32_t code) {
    switch (code) {
    case key_backspace:
    case key_tab:
    case key_escape:
    case key_enter:
    case key_arrow_up:
    case key_arrow_down:
    case key_arrow_left:
    case key_arrow_right:
    case key_home:
    case key_end:
    case key_page_up:
    case key_page_down:
    case key_insert:
    case key_delete:
    case ' ':
    case '\'':
    case '/': return true;
    // F11 is left to the browser: its full screen.
    default: return (code >= key_f1 && code <= key_f10) || code == key_f12;
    }
}

KeyboardState browser_keyboard_state(unsigned m) {
    KeyboardState s;
    s.caps_lock_on = m & browser_caps_lock;
    s.num_lock_on = m & browser_num_lock;
    s.scroll_lock_on = m & browser_scroll_lock;
    return s;
}
