// SPDX-License-Identifier: GPL-3.0-or-later
// The plain-text stream's own rules: how a line becomes keys and answers a box.
#include "frontends/plain/plain_text.h"
#include "input/keys.h"
#include "runtime/text_feed.h"
#include "tests/box_answer_cases.h"

#include <gtest/gtest.h>

namespace {

struct KeysCase {
    const char* line;
    PlainWait wait;
    std::vector<uint32_t> keys;
};

TEST(PlainLineKeys, characters_names_and_the_enter_that_ends_a_line) {
    const uint32_t enter = key_enter;
    const KeysCase cases[] = {
        {"150", PlainWait::line, {'1', '5', '0', enter}},
        {"", PlainWait::line, {enter}},
        {"", PlainWait::key, {enter}},
        {"yes", PlainWait::key, {'y'}},
        {"[F1]", PlainWait::key, {key_f1}},
        {"[f12]x", PlainWait::line, {key_f12, 'x', enter}},
        {"[Up][Escape]", PlainWait::line, {key_arrow_up, key_escape, enter}},
        {"[Break]", PlainWait::key, {key_break}},
        // Not a name: the bracket is typed as itself.
        {"[Up", PlainWait::line, {'[', 'U', 'p', enter}},
        {"[Nothing]", PlainWait::key, {'['}},
        {"a]", PlainWait::line, {'a', ']', enter}},
        // UTF-8 typed as code page 437; a character the code page lacks as '?'.
        {"é½", PlainWait::line, {130, 171, enter}},
        {"€x", PlainWait::line, {'?', 'x', enter}},
        {"\xFF", PlainWait::key, {'?'}},
        // The next key would only end the pause, so none follows it.
        {"[Pause]", PlainWait::line, {key_pause}},
        {"1[Pause]2", PlainWait::line, {'1', key_pause, '2', enter}},
    };
    for (const KeysCase& c : cases)
        EXPECT_EQ(plain_line_keys(c.line, c.wait), c.keys) << c.line;
}

TEST(PlainBox, a_line_answers_a_box_as_its_key_does_in_every_front_end) {
    for (const BoxAnswerCase& c : box_answer_cases) {
        // The line a reader types for the key: its name, its character, or nothing for Enter.
        std::string line = feed_key_name(c.key);
        if (c.key == key_enter)
            line = "";
        else if (line.empty())
            line = std::string(1, static_cast<char>(c.key));
        EXPECT_EQ(plain_box_answer(line, c.buttons), c.answer) << c.name;
    }
}

} // namespace
