/*
 * Asks the terminfo entry whether TERM can place the cursor and whether it clears in colour, and
 * collects the bytes that give the screen back into the caller's buffer through tputs.
 */
#include "frontends/terminal/terminal_terminfo.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

namespace {

// tputs hands each byte to a callback with no context, so the destination lives here, set by
// terminfo_restore_bytes before anything is appended.
char* output = nullptr;
size_t output_length = 0, output_capacity = 0;

int append_byte(int c) {
    if (output_length < output_capacity) output[output_length++] = static_cast<char>(c);
    return c;
}

const char* capability(const char* name) {
    const char* s = tigetstr(const_cast<char*>(name));
    // tigetstr returns (char*)-1 when the name is not a string capability.
    return s == reinterpret_cast<const char*>(-1) ? nullptr : s;
}

void append(const char* s) {
    if (s != nullptr) tputs(s, 1, append_byte);
}

} // namespace

bool terminfo_can_address() {
    int error = 0;
    if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) return false;
    const bool addressable = capability("cup") != nullptr;
    del_curterm(cur_term);
    return addressable;
}

bool terminfo_clears_in_colour() {
    return tigetflag(const_cast<char*>("bce")) > 0;
}

size_t terminfo_restore_bytes(int rows, char* out, size_t capacity) {
    output = out;
    output_length = 0;
    output_capacity = capacity;
    append(capability("sgr0"));
    append(capability("cnorm"));
    if (const char* rmcup = capability("rmcup")) {
        append(rmcup);
    } else if (const char* cup = capability("cup")) {
        append(tiparm(cup, rows - 1, 0));
        append_byte('\r');
        append_byte('\n');
    }
    return output_length;
}
