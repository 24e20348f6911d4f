#include "input/terminal_keys.h"

#include "input/keys.h"
#include "screen/cp437.h"

#include <algorithm>
#include <cstdlib>
#include <cwchar>

namespace {

// The final byte of a cursor-key sequence: ESC [ x, ESC O x, ESC [ 1 ; m x.
uint32_t cursor_key(char final) {
    switch (final) {
    case 'A': return key_arrow_up;
    case 'B': return key_arrow_down;
    case 'C': return key_arrow_right;
    case 'D': return key_arrow_left;
    case 'H': return key_home;
    case 'F': return key_end;
    case 'P': return key_f1;
    case 'Q': return key_f2;
    case 'R': return key_f3;
    case 'S': return key_f4;
    default: return 0;
    }
}

// The number of ESC [ n ~.
uint32_t tilde_key(int n) {
    switch (n) {
    case 1:
    case 7: return key_home;
    case 2: return key_insert;
    case 3: return key_delete;
    case 4:
    case 8: return key_end;
    case 5: return key_page_up;
    case 6: return key_page_down;
    case 11: return key_f1;
    case 12: return key_f2;
    case 13: return key_f3;
    case 14: return key_f4;
    case 15: return key_f5;
    case 17: return key_f6;
    case 18: return key_f7;
    case 19: return key_f8;
    case 20: return key_f9;
    case 21: return key_f10;
    case 23: return key_f11;
    case 24: return key_f12;
    default: return 0;
    }
}

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl).
TerminalKey with_modifiers(uint32_t code, int m) {
    TerminalKey k{code};
    if (m > 1) {
        k.shift = ((m - 1) & 1) != 0;
        k.alt = ((m - 1) & 2) != 0;
        k.ctrl = ((m - 1) & 4) != 0;
    }
    return k;
}

// The keys of ESC O x: the cursor keys and F1-F4, the application keypad, and rxvt's
// Ctrl+arrows.
TerminalKey ss3_key(char c) {
    if (const uint32_t cursor = cursor_key(c)) return TerminalKey{cursor};
    if (c >= 'p' && c <= 'y') return TerminalKey{static_cast<uint32_t>('0' + (c - 'p'))};
    if (c >= 'a' && c <= 'd') {
        static constexpr uint32_t arrows[] = {key_arrow_up, key_arrow_down, key_arrow_right,
                                              key_arrow_left};
        return TerminalKey{arrows[c - 'a'], false, true, false};
    }
    switch (c) {
    case 'M': return TerminalKey{key_enter};
    case 'j': return TerminalKey{'*'};
    case 'k': return TerminalKey{'+'};
    case 'l': return TerminalKey{','};
    case 'm': return TerminalKey{'-'};
    case 'n': return TerminalKey{'.'};
    case 'o': return TerminalKey{'/'};
    case 'X': return TerminalKey{'='};
    default: return TerminalKey{};
    }
}

enum class Parse { done, incomplete, unknown, overlong };

// Reads one escape sequence at s[start] (an ESC). On done, used is its length and key its key
// (code 0: a sequence with no key of ours, dropped whole). Looks at no more than the longest
// sequence, so that a flood of parameter bytes costs the same for every byte.
Parse parse_sequence(const std::string& s, size_t start, size_t& used, TerminalKey& key) {
    const size_t n = s.size() - start;
    const auto at = [&](size_t i) { return s[start + i]; };
    if (n < 2) return Parse::incomplete;
    const char intro = at(1);
    if (intro == 'O') {
        if (n < 3) return Parse::incomplete;
        used = 3;
        key = ss3_key(at(2));
        return Parse::done;
    }
    if (intro != '[') return Parse::unknown;
    if (n < 3) return Parse::incomplete;
    // The Linux console's F1-F5: ESC [ [ A-E.
    if (at(2) == '[') {
        if (n < 4) return Parse::incomplete;
        used = 4;
        key = TerminalKey{
            at(3) >= 'A' && at(3) <= 'E' ? key_f1 + static_cast<uint32_t>(at(3) - 'A') * 0x100 : 0};
        return Parse::done;
    }
    // An X10 mouse report: ESC [ M and three bytes of button and position, whatever they are.
    if (at(2) == 'M') {
        if (n < 6) return Parse::incomplete;
        used = 6;
        key = TerminalKey{};
        return Parse::done;
    }
    // Parameters (digits and semicolons, '<' of a mouse report), then the final byte.
    int params[4] = {0, 0, 0, 0};
    int count = 0;
    const size_t limit = std::min(n, TerminalKeyDecoder::longest_sequence);
    size_t i = 2;
    for (; i < limit; ++i) {
        const char c = at(i);
        if (c >= '0' && c <= '9') {
            if (count == 0) count = 1;
            if (count <= 4 && params[count - 1] < 100000)
                params[count - 1] = params[count - 1] * 10 + (c - '0');
        } else if (c == ';') {
            count = count == 0 ? 2 : count + 1;
        } else if (c >= 0x40 && c <= 0x7E) {
            break;
        } else if (c == '$' && i > 2) {
            // rxvt's Shift with a key of ESC [ n ~.
            break;
        } else if (c < 0x20 || c > 0x3F) {
            return Parse::unknown;
        }
    }
    if (i == limit) return n > limit ? Parse::overlong : Parse::incomplete;
    used = i + 1;
    const char final = at(i);
    const int modifier = count >= 2 ? params[1] : 1;
    if (at(2) == '<') {
        // An SGR mouse report: read whole, no key.
        key = TerminalKey{};
    } else if (final == '~') {
        key = with_modifiers(tilde_key(params[0]), modifier);
    } else if (final == '$' || final == '^' || final == '@') {
        // rxvt: Shift, Ctrl, Ctrl+Shift.
        key = TerminalKey{tilde_key(params[0]), final != '^', final != '$', false};
    } else if (final == 'Z') {
        key = TerminalKey{key_tab, true, false, false};
    } else if (final >= 'a' && final <= 'd' && count == 0) {
        // rxvt's Shift+arrows.
        key = ss3_key(final);
        key.shift = true;
        key.ctrl = false;
    } else if (final == 'P' && count == 0) {
        // The Linux console's Pause.
        key = TerminalKey{key_pause};
    } else {
        key = with_modifiers(cursor_key(final), modifier);
    }
    return Parse::done;
}

// One UTF-8 character at s[start] (its first byte 128 or more). A byte that cannot start one,
// or a start that the next bytes do not continue, is dropped alone.
void utf8_key(const std::string& s, size_t start, size_t& used, TerminalKey& key,
              bool& incomplete) {
    const auto lead = static_cast<unsigned char>(s[start]);
    incomplete = false;
    used = 1;
    if (lead < 0xC2 || lead > 0xF4) return;
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    for (size_t i = 1; i < length; ++i) {
        if (start + i >= s.size()) {
            incomplete = true;
            return;
        }
        if ((static_cast<unsigned char>(s[start + i]) & 0xC0) != 0x80) return;
    }
    size_t pos = start;
    const int code = cp437_from_utf8(s, pos);
    used = length;
    key = TerminalKey{code > 0 ? static_cast<uint32_t>(code) : 0};
}

} // namespace

int terminal_escape_delay(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return 100;
    char* end = nullptr;
    const long ms = std::strtol(escdelay, &end, 10);
    if (*end != '\0' || ms < 0) return 100;
    return static_cast<int>(std::min(ms, 10000L));
}

void TerminalKeyDecoder::feed(const char* bytes, size_t n, int64_t now_ms,
                              std::vector<TerminalKey>& keys, TerminalAction& action) {
    // Garbage comes in one burst: after a pause, what is typed is a key again.
    if (skipping_ && now_ms - last_feed_ms_ >= escape_delay_ms_) skipping_ = false;
    last_feed_ms_ = now_ms;
    pending_.append(bytes, n);
    decode(keys, action, false);
    if (!pending_.empty()) pending_since_ = now_ms;
}

void TerminalKeyDecoder::idle(int64_t now_ms, std::vector<TerminalKey>& keys) {
    if (pending_.empty() || now_ms - pending_since_ < escape_delay_ms_) return;
    TerminalAction ignored = TerminalAction::none;
    decode(keys, ignored, true);
}

int TerminalKeyDecoder::wait_ms(int64_t now_ms) const {
    if (pending_.empty()) return -1;
    const int64_t left = pending_since_ + escape_delay_ms_ - now_ms;
    return left < 0 ? 0 : static_cast<int>(left);
}

// One character of the locale's multibyte encoding at s; its length (1 for a byte that starts
// none).
size_t TerminalKeyDecoder::decode_locale(const char* s, size_t n, TerminalKey& key,
                                         bool& incomplete) {
    std::mbstate_t state{};
    wchar_t wide = 0;
    const size_t got = std::mbrtowc(&wide, s, n, &state);
    incomplete = got == static_cast<size_t>(-2);
    if (incomplete || got == static_cast<size_t>(-1) || got == 0) return 1;
    const int code = cp437_from_code_point(static_cast<uint32_t>(wide));
    key = TerminalKey{code > 0 ? static_cast<uint32_t>(code) : 0};
    return got;
}

void TerminalKeyDecoder::decode(std::vector<TerminalKey>& keys, TerminalAction& action,
                                bool timed_out) {
    const std::string& s = pending_;
    size_t pos = 0;
    while (pos < s.size()) {
        const auto b = static_cast<unsigned char>(s[pos]);
        if (skipping_) {
            // The rest of an overlong sequence, up to and with its final byte.
            if (b < 0x20 || b > 0x7E) {
                skipping_ = false;
            } else {
                ++pos;
                skipping_ = b < 0x40;
            }
            continue;
        }
        size_t used = 1;
        TerminalKey key{};
        // CR LF and CR NUL (telnet's, a serial line's) are one Enter with the CR, even when
        // the read ends between them.
        const bool after_cr = after_cr_;
        after_cr_ = b == 13;
        if (after_cr && (b == 10 || b == 0)) {
            ++pos;
            continue;
        }
        if (b == 27) {
            const Parse p = parse_sequence(s, pos, used, key);
            if (p == Parse::overlong) {
                pos += longest_sequence;
                skipping_ = true;
                continue;
            }
            if (p == Parse::incomplete && !timed_out) break;
            if (p != Parse::done) {
                // A lone Escape, or Escape before a character: Alt with that character.
                const auto next = pos + 1 < s.size() ? static_cast<unsigned char>(s[pos + 1]) : 0;
                if (next >= 32 && next < 127) {
                    keys.push_back(TerminalKey{static_cast<uint32_t>(next), false, false, true});
                    used = 2;
                } else {
                    keys.push_back(TerminalKey{key_escape});
                    used = 1;
                }
                pos += used;
                continue;
            }
            if (key.code != 0) keys.push_back(key);
        } else if (b == 13 || b == 10) {
            keys.push_back(TerminalKey{key_enter});
        } else if (b == 127 || b == 8) {
            keys.push_back(TerminalKey{key_backspace});
        } else if (b == 9) {
            keys.push_back(TerminalKey{key_tab});
        } else if (b == 3) {
            keys.push_back(TerminalKey{key_break});
        } else if (b == 26) {
            action = TerminalAction::suspend;
        } else if (b == 12) {
            if (action == TerminalAction::none) action = TerminalAction::redraw;
        } else if (b < 32) {
            // Every other control character was typed with Ctrl; the terminal hides Shift.
            keys.push_back(TerminalKey{key_of_ctrl_character(b, false), false, true, false});
        } else if (b < 128) {
            keys.push_back(TerminalKey{b});
        } else {
            bool incomplete = false;
            if (utf8_) {
                utf8_key(s, pos, used, key, incomplete);
            } else {
                used = decode_locale(s.data() + pos, s.size() - pos, key, incomplete);
            }
            if (incomplete && !timed_out) break;
            if (key.code != 0) keys.push_back(key);
        }
        pos += used;
    }
    pending_.erase(0, pos);
}
