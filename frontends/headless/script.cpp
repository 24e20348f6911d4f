// SPDX-License-Identifier: GPL-3.0-or-later
// Script parsing: script_parse splits the lines and reads the directives; script_type_text
// reads typed text with its escapes.
#include "frontends/headless/script.h"

#include "input/key_names.h"
#include "screen/cp437.h"

#include <cstdlib>

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the escape at text[pos] (just after the backslash) into one key code.
bool read_escape(const std::string& text, size_t& pos, uint32_t& code, std::string& error) {
    // Reaching here means the backslash was the text's last character, so there is no escape
    // letter to read.
    if (pos >= text.size()) {
        error = "a backslash ends the text (write \\\\ for a backslash)";
        return false;
    }
    // The post-increment moves pos past the escape letter, so on success pos ends just after the
    // whole escape, where the caller's loop carries on.
    const char c = text[pos++];
    switch (c) {
    case 'b': code = key_backspace; return true;
    case 't': code = 9; return true;
    case 'e': code = key_escape; return true;
    case '\\': code = '\\'; return true;
    case 'x': {
        // Each digit is bounds-checked on its own. "\x4" at the end fails on the missing low
        // digit, and "\x41" gives 4*16+1 = 65 and moves pos past both digits.
        const int high = pos < text.size() ? hex_digit(text[pos]) : -1;
        const int low = pos + 1 < text.size() ? hex_digit(text[pos + 1]) : -1;
        if (high < 0 || low < 0) {
            error = "\\x needs two hex digits";
            return false;
        }
        pos += 2;
        code = static_cast<uint32_t>(high * 16 + low);
        return true;
    }
    case '[': {
        // Without a closing ']' the name is taken as empty and the lookup is skipped. The error
        // then shows "\[" plus that empty name, with no "]".
        const size_t end = text.find(']', pos);
        const std::string name = text.substr(pos, end == std::string::npos ? 0 : end - pos);
        const uint32_t named = end == std::string::npos ? 0 : key_by_name(name, false);
        // A lookup result of 0 counts as an unknown key name.
        if (named != 0) {
            pos = end + 1;
            code = named;
            return true;
        }
        error = "unknown key \\[" + name + (end == std::string::npos ? "" : "]");
        return false;
    }
    default: error = std::string("unknown escape \\") + c; return false;
    }
}

bool parse_seconds(const std::string& text, int& seconds) {
    // At most five digits keeps atoi within int. 86399 is the last second of a day, 24*3600-1.
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    seconds = std::atoi(text.c_str());
    return seconds <= 86399;
}

bool parse_line(const std::string& line, ScriptEntry& entry, std::string& error) {
    using Kind = ScriptEntry::Kind;
    // This test must come before the single '@' test below. substr(1) drops one '@', so "@@keys"
    // types "@keys" and then Enter.
    if (line.rfind("@@", 0) == 0) {
        entry.kind = Kind::keys;
        if (!script_type_text(line.substr(1), entry.codes, error)) return false;
        entry.codes.push_back(key_enter);
        return true;
    }
    // An empty line gets no codes, so it types Enter alone.
    if (line.empty() || line[0] != '@') {
        entry.kind = Kind::keys;
        if (!script_type_text(line, entry.codes, error)) return false;
        entry.codes.push_back(key_enter);
        return true;
    }
    // The directive runs up to the first space and the argument is everything after it. Unlike a
    // plain line, "@keys" adds no Enter, and "@keys" with no space types nothing.
    const size_t space = line.find(' ');
    const std::string directive = line.substr(0, space);
    const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
    if (directive == "@keys") {
        entry.kind = Kind::keys;
        return script_type_text(argument, entry.codes, error);
    }
    if (directive == "@tick") {
        entry.kind = Kind::tick;
        if (parse_seconds(argument, entry.seconds)) return true;
        error = "@tick needs whole seconds from 0 to 86399";
        return false;
    }
    // "@word" and "@close" take no argument, so "@word x" falls through to the unknown-directive
    // error.
    if ((directive == "@word" || directive == "@close") && space == std::string::npos) {
        entry.kind = directive == "@word" ? Kind::word : Kind::close;
        return true;
    }
    error = "unknown directive " + line + " (write @@ to type a line that starts with @)";
    return false;
}

} // namespace

// Codes are appended, never cleared. On an error, the codes read before it stay in the vector.
bool script_type_text(const std::string& text, std::vector<uint32_t>& codes, std::string& error) {
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\\') {
            ++pos;
            uint32_t code = 0;
            if (!read_escape(text, pos, code, error)) return false;
            codes.push_back(code);
            continue;
        }
        // A negative result stands for either a character outside code page 437 or malformed
        // UTF-8; both are refused.
        const int code = cp437_from_utf8(text, pos);
        if (code < 0) {
            error = "a character that code page 437 lacks, or malformed UTF-8";
            return false;
        }
        codes.push_back(static_cast<uint32_t>(code));
    }
    return true;
}

bool script_parse(const std::string& text, Script& script, std::string& error) {
    // On failure, the entries parsed before the bad line stay in the script.
    script.entries.clear();
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // When the text ends with "\n", start reaches text.size() and the loop stops. So "a\n" is
        // one line, while "a\n\n" is two, the second typing Enter.
        start = end + 1;
        ++number;
        ScriptEntry entry;
        entry.line = number;
        std::string why;
        if (!parse_line(line, entry, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        script.entries.push_back(std::move(entry));
    }
    return true;
}

std::string script_asked_word(const std::string& row) {
    // The last "Type " is the one used. For "Type YES? Type NO?" the result is "NO", with 5
    // skipping the length of "Type ".
    const size_t type = row.rfind("Type ");
    if (type == std::string::npos) return "";
    const size_t start = type + 5;
    const size_t question = row.find('?', start);
    // With no '?', npos keeps the rest of the row as the word.
    return row.substr(start, question == std::string::npos ? std::string::npos : question - start);
}
