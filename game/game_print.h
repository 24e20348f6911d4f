// SPDX-License-Identifier: GPL-3.0-or-later
// The game's print statements and questions.
//
// A print statement prints its items one by one (each fitted to the line first); a number is
// its text and one space; a zone item is the comma of a print list; the statement ends the line
// unless it ends with Finish::stay. A question prints its prompt and "? ", reads one typed line
// into its single target and stops the program thread if the process is ending.
#pragma once

#include "values/rt_string.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

struct PrintItem {
    enum class Kind : uint8_t { text, string, number, tab, zone };

    template <size_t N>
    PrintItem(const char (&literal)[N]) : kind(Kind::text), text(literal), length(N - 1) {}
    PrintItem(RtString* s) : kind(Kind::string), string(s) {}

    Kind kind;
    const char* text = nullptr;
    int32_t length = 0;
    RtString* string = nullptr;
    float number = 0;
    int32_t column = 0;

  private:
    PrintItem(Kind k) : kind(k) {}
    friend PrintItem num(long double value);
    friend PrintItem tab(int32_t column);
    friend PrintItem zone();
};

// A number item: the value is stored in single precision first, as the game's numbers are.
PrintItem num(long double value);
// The tab item that moves the print position to a column.
PrintItem tab(int32_t column);
// The comma between items: on to the next print zone.
PrintItem zone();

enum class Finish { line, stay };

// One print statement.
void print(std::initializer_list<PrintItem> items, Finish finish = Finish::line);
// The bare print statement: an empty line.
void print();

// One question statement with a numeric (single-precision) target.
void ask_number(const char* prompt, int32_t prompt_length, float* target);
// One question statement with a text target; a null prompt prints only "? ".
void ask_text(const char* prompt, int32_t prompt_length, RtString* target);

template <size_t N> void ask(const char (&prompt)[N], float& target) {
    ask_number(prompt, N - 1, &target);
}
template <size_t N> void ask(const char (&prompt)[N], RtString* target) {
    ask_text(prompt, N - 1, target);
}
