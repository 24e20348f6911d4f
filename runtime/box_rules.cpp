/*
 * Front-end-independent message box rules. box_text_lines wraps text to box_text_columns, and keys
 * are mapped to answers, with Break sent to box_ending_answer before the ordinary key mapping.
 */
#include "runtime/box_rules.h"

#include "input/keys.h"

std::vector<std::string> box_text_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // substr with npos takes the rest of the text, so the last line needs no special case.
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        while (line.size() > box_text_columns) {
            size_t cut = line.rfind(' ', box_text_columns);
            // A space at 0 would push an empty line, so the line is cut hard at the width instead.
            if (cut == std::string::npos || cut == 0) cut = box_text_columns;
            lines.push_back(line.substr(0, cut));
            // Drops the space the line broke at; a hard cut drops nothing.
            line.erase(0, line[cut] == ' ' ? cut + 1 : cut);
        }
        lines.push_back(line);
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

BoxAnswer box_answer_for_key(uint32_t key, BoxButtons buttons) {
    const uint32_t k = key >= 'a' && key <= 'z' ? key - ('a' - 'A') : key;
    if (buttons == BoxButtons::yes_no) {
        if (k == key_enter || k == 'Y') return BoxAnswer::yes;
        if (k == 'N') return BoxAnswer::no;
        return BoxAnswer::failed;
    }
    if (k == key_enter || k == 'O' || k == key_escape || k == ' ') return BoxAnswer::ok;
    return BoxAnswer::failed;
}

BoxAnswer box_ending_answer(BoxButtons buttons) {
    return buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
}

BoxAnswer box_answer_for_press(uint32_t key, bool ctrl, BoxButtons buttons) {
    if (key_is_break(key, ctrl)) return box_ending_answer(buttons);
    return box_answer_for_key(key, buttons);
}
