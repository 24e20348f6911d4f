/*
 * Converts between the names of keys that type no character and their key codes, using one fixed
 * table of 28 entries. key_by_name searches the table by name, comparing either exactly or letter
 * by letter after std::tolower. key_name goes the other way and returns the first entry whose code
 * matches. Neither function keeps state, and a miss comes back as 0 or nullptr.
 */
#include "input/key_names.h"

#include "input/keys.h"

#include <cctype>

namespace {

struct KeyName {
    const char* name;
    uint32_t code;
};

// Enter, Tab and Backspace have names too, so that a line can hold them where a typed
// character would end or change the line.
constexpr KeyName key_names[] = {
    {"F1", key_f1},           {"F2", key_f2},
    {"F3", key_f3},           {"F4", key_f4},
    {"F5", key_f5},           {"F6", key_f6},
    {"F7", key_f7},           {"F8", key_f8},
    {"F9", key_f9},           {"F10", key_f10},
    {"F11", key_f11},         {"F12", key_f12},
    {"Up", key_arrow_up},     {"Down", key_arrow_down},
    {"Left", key_arrow_left}, {"Right", key_arrow_right},
    {"Home", key_home},       {"End", key_end},
    {"PgUp", key_page_up},    {"PgDn", key_page_down},
    {"Ins", key_insert},      {"Del", key_delete},
    {"Escape", key_escape},   {"Enter", key_enter},
    {"Tab", key_tab},         {"Backspace", key_backspace},
    {"Pause", key_pause},     {"Break", key_break},
};
static_assert(sizeof(key_names) / sizeof(key_names[0]) == 28);

// Two names match only when their sizes are equal and each byte pair folds to the same lower case.
// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
bool same_letters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

uint32_t key_by_name(std::string_view name, bool ignore_case) {
    for (const KeyName& key : key_names) {
        if (ignore_case ? same_letters(name, key.name) : name == key.name) return key.code;
    }
    return 0;
}

const char* key_name(uint32_t code) {
    for (const KeyName& key : key_names) {
        if (key.code == code) return key.name;
    }
    return nullptr;
}
