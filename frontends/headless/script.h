// SPDX-License-Identifier: GPL-3.0-or-later
// The headless runner's script: one entry per line, turned into key codes up front so that a
// malformed script is refused before the game starts.
#pragma once

#include "input/keys.h"

#include <cstdint>
#include <string>
#include <vector>

struct ScriptEntry {
    enum class Kind {
        keys,  // type codes (a plain line, @keys, @@)
        word,  // type the word the cursor's row asks for, then Enter
        tick,  // move the wall clock on by seconds before the next key
        close, // request the window close at the next key
    };
    Kind kind = Kind::keys;
    std::vector<uint32_t> codes;
    int seconds = 0;
    int line = 0; // line number in the script file, from 1
};

struct Script {
    std::vector<ScriptEntry> entries;
};

// Parses a whole script. Lines end at "\n" (a "\r" before it is dropped); a final line without
// a line end still counts. On a malformed line returns false and error says "line N: why".
bool script_parse(const std::string& text, Script& script, std::string& error);

// Turns typed text with its escapes (\b \t \e \\ \xHH \[Up] ...) into key codes; UTF-8
// characters become their code page 437 codes. False with a reason when the text is malformed.
bool script_type_text(const std::string& text, std::vector<uint32_t>& codes, std::string& error);

// The word a question asks for on a screen row: the text between the last "Type " and the
// following "?" (to the end of the row when no "?" follows); empty when there is no "Type ".
std::string script_asked_word(const std::string& row);
