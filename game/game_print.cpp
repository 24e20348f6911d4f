/*
 * Turns print items into text for the screen, and reads one typed line into a single-precision or
 * string target through slot 1 of the input variable list. Every public statement finishes with
 * end_statement, which releases its temporaries and may run the statement check.
 */
#include "game/game_print.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "game/game_lines.h"
#include "input/line_input.h"
#include "runtime/program.h"
#include "screen/number_text.h"
#include "screen/text_print.h"

namespace {
// Type codes handed to the line reader: one for a float target (ask_number), one for a string
// target (ask_text).
constexpr uint32_t single_target = 0x20000020;
constexpr uint32_t string_target = 0x40000000;

// The text of one item as a temporary of this statement.
RtString* item_text(const PrintItem& item) {
    switch (item.kind) {
    case PrintItem::Kind::text: return rts_from_bytes(item.text, item.length);
    case PrintItem::Kind::string: return item.string;
    case PrintItem::Kind::number: return rts_concat(num_to_text(item.number), rts_space());
    case PrintItem::Kind::tab: return txt_tab(item.column);
    // A zone has no text: print_item moves to the next zone before it would ask for one, so this
    // empty string is never printed.
    case PrintItem::Kind::zone: break;
    }
    return rts_empty();
}

// Prints one item through a private copy, so that what the screen code sees is never a
// variable the game still holds.
void print_item(const PrintItem& item) {
    if (item.kind == PrintItem::Kind::zone) {
        txt_next_zone();
        return;
    }
    RtString* copy = rts_new(0, 0);
    rts_assign(copy, item_text(item));
    txt_fit(copy);
    txt_print(copy, 0);
    rts_free(copy);
}

void read_into(uint32_t type_code, void* target) {
    InputVarList& vars = inp_vars();
    vars[1].type_code = type_code;
    vars[1].target = target;
    inp_read_line(1, 1);
    // A read cut short because the process is stopping leaves the program thread rather than
    // returning to the game.
    if (process_flags().stop.load(std::memory_order_relaxed)) program_thread_stop();
}

void print_prompt(const char* prompt, int32_t prompt_length) {
    if (prompt) txt_print(rts_from_bytes(prompt, prompt_length), 0);
    txt_print(rts_from_bytes("? ", 2), 0);
}
} // namespace

PrintItem num(long double value) {
    PrintItem item(PrintItem::Kind::number);
    item.number = static_cast<float>(value);
    return item;
}

PrintItem tab(int32_t column) {
    PrintItem item(PrintItem::Kind::tab);
    item.column = column;
    return item;
}

PrintItem zone() {
    return PrintItem(PrintItem::Kind::zone);
}

void print(std::initializer_list<PrintItem> items, Finish finish) {
    for (const PrintItem& item : items) {
        // A failed item silences the rest of the statement.
        if (err_pending()) break;
        print_item(item);
    }
    // With Finish::stay the print position stays after the last item, so a following prompt
    // continues on the same line.
    if (finish == Finish::line) txt_print(rts_empty(), 1);
    end_statement();
}

void print() {
    txt_print(rts_empty(), 1);
    end_statement();
}

void ask_number(const char* prompt, int32_t prompt_length, float* target) {
    print_prompt(prompt, prompt_length);
    read_into(single_target, target);
    end_statement();
}

void ask_text(const char* prompt, int32_t prompt_length, RtString* target) {
    print_prompt(prompt, prompt_length);
    read_into(string_target, target);
    end_statement();
}
