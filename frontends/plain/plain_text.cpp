#include "frontends/plain/plain_text.h"

#include "input/key_names.h"
#include "input/keys.h"
#include "runtime/box_rules.h"
#include "screen/cp437.h"

namespace {

// The key a bracketed name at text[pos] (the '[') stands for, advancing pos past the ']';
// 0 when there is no such name there.
uint32_t named_key_at(const std::string& text, size_t& pos) {
    const size_t close = text.find(']', pos + 1);
    if (close == std::string::npos) return 0;
    const uint32_t code =
        key_by_name(std::string_view(text).substr(pos + 1, close - pos - 1), true);
    if (code != 0) pos = close + 1;
    return code;
}

// The next key of a line, advancing pos; 0 at its end.
uint32_t next_key(const std::string& line, size_t& pos) {
    if (pos >= line.size()) return 0;
    if (line[pos] == '[') {
        if (const uint32_t code = named_key_at(line, pos)) return code;
    }
    const int code = cp437_from_utf8(line, pos);
    if (code >= 0) return static_cast<uint32_t>(code == 0 ? key_null_held : code);
    // Not a character of the code page: one byte or the whole malformed sequence is one '?'.
    ++pos;
    while (pos < line.size() && (static_cast<unsigned char>(line[pos]) & 0xC0) == 0x80)
        ++pos;
    return '?';
}

} // namespace

std::vector<uint32_t> plain_line_keys(const std::string& line, PlainWait wait) {
    std::vector<uint32_t> keys;
    size_t pos = 0;
    if (wait == PlainWait::key) {
        const uint32_t key = next_key(line, pos);
        keys.push_back(key == 0 ? key_enter : key);
        return keys;
    }
    while (const uint32_t key = next_key(line, pos))
        keys.push_back(key);
    // The key after a Pause only ends the pause: a line that ends in one leaves the game paused.
    if (keys.empty() || keys.back() != key_pause) keys.push_back(key_enter);
    return keys;
}

BoxAnswer plain_box_answer(const std::string& line, BoxButtons buttons) {
    return box_answer_for_press(plain_line_keys(line, PlainWait::key).front(), false, buttons);
}
