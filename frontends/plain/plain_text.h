// SPDX-License-Identifier: GPL-3.0-or-later
// What the plain-text front end decides without touching the game: how a typed line becomes
// keys. Pure functions, so that they are tested apart from any process; what the stream writes
// is the core's text feed (runtime/text_feed.h).
#pragma once

#include "base/platform.h"

#include <cstdint>
#include <string>
#include <vector>

// How the game is waiting when a line is taken.
enum class PlainWait { line, key };

// The keys a line from the reader stands for (codes as key_down takes them). At a typed-line
// wait: every character in turn, then Enter (not after a closing [Pause], which the next key
// would only end); at a single-key wait: the first key alone, Enter
// for an empty line. Characters come in UTF-8 and are typed as their code page 437 codes (one
// the code page lacks is typed as '?'); a key without a character is written by its name in
// brackets ("[F1]", "[Up]", "[Escape]", "[Pause]", "[Break]" ...), any case.
std::vector<uint32_t> plain_line_keys(const std::string& line, PlainWait wait);

// The answer a line gives in a box (its first key, by the core's rule for boxes), or
// BoxAnswer::failed when it answers nothing.
BoxAnswer plain_box_answer(const std::string& line, BoxButtons buttons);
