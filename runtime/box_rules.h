// SPDX-License-Identifier: GPL-3.0-or-later
// The rules every front end's message box follows, written once: how its text is laid out and
// which keys answer it. A front end draws the box its own way and asks these.
#pragma once

#include "base/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Wide enough for the longest message, narrow enough to leave a frame on an 80-column screen.
constexpr size_t box_text_columns = 70;

// The box's text in lines: its own line breaks kept, longer lines broken at the last space
// within box_text_columns (or hard at the width when a word is longer).
std::vector<std::string> box_text_lines(const std::string& text);

// The answer a key (a key code of input/keys.h; letters in either case) gives in a box with
// these buttons, or BoxAnswer::failed when it answers nothing. Enter takes the first button; Y
// and N answer a Yes/No question, which has no cancel; O, Escape and Space close a notice.
BoxAnswer box_answer_for_key(uint32_t key, BoxButtons buttons);

// The answer that ends the game (OK to a notice, No to a question): what a box gets when no one
// is left to answer it (input ended, the terminal hung up) and what Ctrl+Break answers, so that
// the end goes the program's own way out of the box instead of around it.
BoxAnswer box_ending_answer(BoxButtons buttons);

// The answer a key pressed in an open box gives, ctrl saying whether Ctrl was held with it:
// Break (key_is_break) the answer that ends the game, any other key box_answer_for_key's. Every
// front end's box asks this, so that Ctrl+Break ends the game from a box everywhere.
BoxAnswer box_answer_for_press(uint32_t key, bool ctrl, BoxButtons buttons);
