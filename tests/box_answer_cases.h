// SPDX-License-Identifier: GPL-3.0-or-later
// The keys a message box answers, as a table that each front end's box tests run through its
// own key path, so that a box answers the same keys everywhere.
#pragma once

#include "base/platform.h"
#include "input/keys.h"

#include <cstdint>

struct BoxAnswerCase {
    const char* name;
    BoxButtons buttons;
    uint32_t key;
    BoxAnswer answer; // BoxAnswer::failed: the key leaves the box open
};

inline constexpr BoxAnswerCase box_answer_cases[] = {
    {"enter_takes_yes", BoxButtons::yes_no, key_enter, BoxAnswer::yes},
    {"y_is_yes", BoxButtons::yes_no, 'y', BoxAnswer::yes},
    {"capital_y_is_yes", BoxButtons::yes_no, 'Y', BoxAnswer::yes},
    {"n_is_no", BoxButtons::yes_no, 'n', BoxAnswer::no},
    {"capital_n_is_no", BoxButtons::yes_no, 'N', BoxAnswer::no},
    {"escape_does_not_cancel_a_question", BoxButtons::yes_no, key_escape, BoxAnswer::failed},
    {"space_does_not_answer_a_question", BoxButtons::yes_no, ' ', BoxAnswer::failed},
    {"o_does_not_answer_a_question", BoxButtons::yes_no, 'o', BoxAnswer::failed},
    {"enter_takes_ok", BoxButtons::ok, key_enter, BoxAnswer::ok},
    {"o_is_ok", BoxButtons::ok, 'o', BoxAnswer::ok},
    {"escape_is_ok", BoxButtons::ok, key_escape, BoxAnswer::ok},
    {"space_is_ok", BoxButtons::ok, ' ', BoxAnswer::ok},
    {"y_does_not_close_a_notice", BoxButtons::ok, 'y', BoxAnswer::failed},
    {"n_does_not_close_a_notice", BoxButtons::ok, 'n', BoxAnswer::failed},
};
