// SPDX-License-Identifier: GPL-3.0-or-later
// The PC's character set as text front ends show it and scripts and terminals type it.
#pragma once

#include <cstdint>
#include <string>

// The UTF-8 text of a cell code: ASCII for 32..126, a space for 0, code page 437 otherwise.
const char* cp437_glyph(uint8_t code);

// The Unicode code point of a cell code's glyph (code 0: a space).
uint32_t cp437_code_point(uint8_t code);

// Reads one UTF-8 character at text[pos] and returns its code page 437 code (ASCII as itself),
// advancing pos; -1 (pos unchanged) for malformed UTF-8 or a character the code page lacks.
int cp437_from_utf8(const std::string& text, size_t& pos);

// The code page 437 code of a Unicode code point (ASCII as itself); -1 when the code page lacks it.
int cp437_from_code_point(uint32_t point);

// A printable ASCII character that looks like a cell code's glyph, for terminals and outputs that
// cannot show the real one (box drawing as + - | =, shades and blocks as : % #, letters without
// their accents).
char cp437_ascii(uint8_t code);
