// SPDX-License-Identifier: GPL-3.0-or-later
// Code page 437 <-> UTF-8 for the screen dumps and the typed script text.
#include "screen/cp437.h"

#include <array>

namespace {

// The glyph of each code as UTF-8; code 0 shows as a space, 1-31 and 127 as the PC's symbols.
const char* const glyphs[256] = {
    " ", "☺", "☻",  "♥",      "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼", "►",  "◄",
    "↕", "‼", "¶",  "§",      "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼", " ", "!", "\"", "#",
    "$", "%", "&",  "'",      "(", ")", "*", "+", ",", "-", ".", "/", "0", "1", "2", "3", "4",  "5",
    "6", "7", "8",  "9",      ":", ";", "<", "=", ">", "?", "@", "A", "B", "C", "D", "E", "F",  "G",
    "H", "I", "J",  "K",      "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X",  "Y",
    "Z", "[", "\\", "]",      "^", "_", "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j",  "k",
    "l", "m", "n",  "o",      "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|",  "}",
    "~", "⌂", "Ç",  "ü",      "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä",  "Å",
    "É", "æ", "Æ",  "ô",      "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á",  "í",
    "ó", "ú", "ñ",  "Ñ",      "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓",  "│",
    "┤", "╡", "╢",  "╖",      "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─",  "┼",
    "╞", "╟", "╚",  "╔",      "╩", "╦", "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓",  "╫",
    "╪", "┘", "┌",  "█",      "▄", "▌", "▐", "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ",  "Θ",
    "Ω", "δ", "∞",  "φ",      "ε", "∩", "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·",  "√",
    "ⁿ", "²", "■",  "\u00A0",
};
// cp437_glyph and the decoding loop index this table by any byte value without a bounds check, so
// it must hold exactly 256 entries.
static_assert(sizeof(glyphs) / sizeof(glyphs[0]) == 256);

// Decodes one UTF-8 sequence at text[pos]; -1 when it is malformed.
long decode_utf8(const std::string& text, size_t& pos) {
    // Reading bytes as unsigned keeps the lead-byte masks below working on 0..255 rather than on
    // negative chars.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    int extra = 0;
    long value = 0;
    if (lead < 0x80) {
        ++pos;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        return -1;
    }
    // Here the last byte of the sequence, at pos + extra, would lie past the end of the text.
    if (pos + extra >= text.size()) return -1;
    for (int i = 1; i <= extra; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return -1;
        value = (value << 6) | (byte(pos + i) & 0x3F);
    }
    // The position advances only on success; each -1 return leaves pos where it was.
    pos += extra + 1;
    return value;
}

} // namespace

const char* cp437_glyph(uint8_t code) {
    return glyphs[code];
}

uint32_t cp437_code_point(uint8_t code) {
    // Decoded once from the glyph table: terminals draw cells by code point.
    static const std::array<uint32_t, 256> points = [] {
        std::array<uint32_t, 256> t{};
        for (size_t c = 0; c < t.size(); ++c) {
            size_t pos = 0;
            t[c] = static_cast<uint32_t>(decode_utf8(glyphs[c], pos));
        }
        return t;
    }();
    return points[code];
}

int cp437_from_utf8(const std::string& text, size_t& pos) {
    // The start is saved so that both failure paths below can put pos back.
    const size_t start = pos;
    const long value = decode_utf8(text, pos);
    if (value < 0) {
        pos = start;
        return -1;
    }
    const int code = cp437_from_code_point(static_cast<uint32_t>(value));
    // A well-formed character missing from the table, such as "€", also restores pos.
    if (code < 0) pos = start;
    return code;
}

int cp437_from_code_point(uint32_t point) {
    // A point below 128 maps to itself, so U+0001 gives 1 just as "☺" (U+263A) does through the
    // loop.
    if (point < 128) return static_cast<int>(point);
    // Codes 32..126 are skipped because their glyphs are ASCII, which the test above already
    // handles. Code 0 is skipped because its glyph is a space, which also maps to 32. The linear
    // search returns the first match.
    for (int code = 1; code < 256; ++code) {
        if (code >= 32 && code <= 126) continue;
        if (cp437_code_point(static_cast<uint8_t>(code)) == point) return code;
    }
    return -1;
}

char cp437_ascii(uint8_t code) {
    // Indexed by code - 128; codes 1-31 and 127 follow.
    static constexpr char high[] = "CueaaaaceeeiiiAA"
                                   "EaAooouuyOUcLYPf"
                                   "aiounNao?--//!<>"
                                   ":%#|++++++|+++++"
                                   "++++-++++++++=++"
                                   "+++++++++++#_##\""
                                   "aBGpEsutFOOd8fen"
                                   "=+><()/~o..vn2# ";
    // high holds 128 characters for codes 128..255 and low holds 32 for codes 0..31; each array
    // also has its terminator. For example, 0xC9 ("╔") reads high[73], which is '+'.
    static constexpr char low[] = " oo*****oo*mfdd*><|!PS_|^v><L-^v";
    static_assert(sizeof high == 129 && sizeof low == 33);
    if (code >= 128) return high[code - 128];
    if (code < 32) return low[code];
    // Code 127 ("⌂") shows as '^'; codes 32..126 are already printable.
    return code == 127 ? '^' : static_cast<char>(code);
}
