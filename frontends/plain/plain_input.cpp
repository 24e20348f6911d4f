#include "frontends/plain/plain_input.h"

#include "input/key_names.h"
#include "input/keys.h"
#include "input/terminal_keys.h"
#include "screen/cp437.h"

#include <vector>

void PlainLineReader::give(const char* bytes, size_t n) {
    bytes_.assign(bytes, n);
    used_ = 0;
}

bool PlainLineReader::take(Line& line) {
    while (used_ < bytes_.size()) {
        const auto b = static_cast<unsigned char>(bytes_[used_++]);
        const bool after_cr = after_cr_;
        after_cr_ = b == '\r';
        if (after_cr && (b == '\n' || b == 0)) continue;
        if (b == '\r' || b == '\n') {
            line.text.swap(line_);
            line.cut = cut_;
            line_.clear();
            characters_ = 0;
            cut_ = false;
            return true;
        }
        const bool starts_character = (b & 0xC0) != 0x80;
        if (cut_ || (starts_character && characters_ == longest_line)) {
            cut_ = true;
            continue;
        }
        characters_ += starts_character;
        line_ += static_cast<char>(b);
    }
    if (!ended_ || (line_.empty() && !cut_)) return false;
    line.text.swap(line_);
    line.cut = cut_;
    line_.clear();
    characters_ = 0;
    cut_ = false;
    return true;
}

namespace {

// How a decoded key is written in a line.
std::string key_text(const TerminalKey& key) {
    if (key.code >= 32 && key.code < 256 && key.code != 127) return cp437_glyph(key.code);
    if (const char* name = key_name(key.code)) return std::string("[") + name + "]";
    return key.code < 256 ? std::string(1, static_cast<char>(key.code)) : "";
}

} // namespace

std::string plain_terminal_line(const std::string& bytes) {
    std::string line;
    size_t pos = 0;
    while (pos < bytes.size()) {
        if (bytes[pos] != '\x1b') {
            line += bytes[pos++];
            continue;
        }
        // One sequence: fed a byte at a time until it is a key, or dropped as none of ours.
        TerminalKeyDecoder decoder;
        std::vector<TerminalKey> keys;
        TerminalAction ignored = TerminalAction::none;
        do {
            decoder.feed(&bytes[pos++], 1, 0, keys, ignored);
        } while (decoder.pending() > 0 && keys.empty() && pos < bytes.size());
        if (!keys.empty()) {
            // The bytes after the key are read again as what they are.
            pos -= decoder.pending();
        } else {
            // A lone Escape at the end of the line is the key itself.
            decoder.idle(1 << 30, keys);
        }
        for (const TerminalKey& key : keys)
            line += key_text(key);
    }
    return line;
}
