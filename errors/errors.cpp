// SPDX-License-Identifier: GPL-3.0-or-later
// err_raise records or (for critical codes) ends; err_report turns a pending error into the
// Yes/No dialog at the next statement check.
#include "errors/errors.h"

#include "base/flags.h"
#include "base/platform.h"

#include <cstdlib>
#include <string>

namespace {

// A code with its text; both tables are rows of these.
struct Message {
    ErrorCode code;
    const char* text;
};

constexpr Message message_table[] = {
    {1, "NEXT without FOR"},
    {2, "Syntax error"},
    {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {8, "Label not defined"},
    {9, "Subscript out of range"},
    {10, "Duplicate definition"},
    {12, "Illegal in direct mode"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {16, "String formula too complex"},
    {17, "Cannot continue"},
    {18, "Function not defined"},
    {19, "No RESUME"},
    {20, "RESUME without error"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {26, "FOR without NEXT"},
    {27, "Out of paper"},
    {29, "WHILE without WEND"},
    {30, "WEND without WHILE"},
    {33, "Duplicate label"},
    {35, "Subprogram not defined"},
    {37, "Argument-count mismatch"},
    {38, "Array not defined"},
    {40, "Variable required"},
    {50, "FIELD overflow"},
    {51, "Internal error"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {56, "FIELD statement active"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {59, "Bad record length"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {69, "Communication-buffer overflow"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {258, "Invalid handle"},
    {262, "Function unavailable in NIMBO"},
    {300, "Memory region out of range"},
    {301, "Invalid size"},
    {302, "Source memory region out of range"},
    {303, "Destination memory region out of range"},
    {304, "Source and destination memory regions out of range"},
    {305, "Source memory has been freed"},
    {306, "Destination memory has been freed"},
    {307, "Memory already freed"},
    {308, "Memory has been freed"},
    {309, "Memory not initialized"},
    {310, "Source memory not initialized"},
    {311, "Destination memory not initialized"},
    {312, "Source and destination memory not initialized"},
    {313, "Source and destination memory have been freed"},
};

constexpr Message critical_table[] = {
    {11, "Division by zero"},
    {256, "Out of stack space"},
    {257, "Out of memory"},
    {259, "Cannot find dynamic library file"},
    {260, "Sub/Function does not exist in dynamic library"},
    {261, "Sub/Function does not exist in dynamic library"},
    {263, "Paths/Filename illegal in NIMBO"},
    {270, "_GL command called outside of SUB _GL's scope"},
    {271, "END/SYSTEM called within SUB _GL's scope"},
};

// Whether code has a text in the tables above (or in the numbered "Out of memory" range).
constexpr bool has_text(ErrorCode code) {
    // This range must match the one in critical_text. Otherwise the static_assert below would
    // reject the named critical codes 502 to 517.
    if (code >= 502 && code <= 518) return true;
    for (const Message& m : message_table) {
        if (m.code == code) return true;
    }
    for (const Message& c : critical_table) {
        if (c.code == code) return true;
    }
    return false;
}

constexpr bool every_named_error_has_text() {
    for (ErrorNumber n : error_numbers) {
        if (!has_text(n)) return false;
    }
    return true;
}
// This fails the build when a name is added to error_numbers with no row in either table and
// outside 502 to 518.
static_assert(every_named_error_has_text(), "a named error number has no text in the tables");

// The immediate critical text of code, or nullptr for an ordinary error. 502-518 all read
// "Out of memory" with a numbered caption.
const char* critical_text(ErrorCode code, std::string& caption) {
    // The range check runs before the table search, so 502 to 518 never reach the loop. For
    // example, 512 gives the caption "Critical Error #12" and the text "Out of memory".
    if (code >= 502 && code <= 518) {
        caption = "Critical Error #" + std::to_string(code - 500);
        return "Out of memory";
    }
    // 257 is caught here, before the table loop, so it gets the numbered caption "Critical Error
    // #1" instead of the plain caption its row would give.
    if (code == 257) {
        caption = "Critical Error #1";
        return "Out of memory";
    }
    for (const Message& c : critical_table) {
        if (c.code == code) {
            caption = "Critical Error";
            return c.text;
        }
    }
    return nullptr;
}

// The player's box, counted while it is open.
BoxAnswer ask(const std::string& caption, const std::string& text, BoxButtons buttons) {
    // The count is held only while the box is up, so the shutdown can see that a player is being
    // waited on.
    err_state().boxes_open.fetch_add(1, std::memory_order_relaxed);
    const BoxAnswer answer = platform().message_box(caption, text, buttons);
    err_state().boxes_open.fetch_sub(1, std::memory_order_relaxed);
    return answer;
}

} // namespace

const char* err_message(ErrorCode code) {
    for (const Message& m : message_table) {
        if (m.code == code) return m.text;
    }
    // Only the ordinary table is searched, so a critical-table code such as 11 also reads
    // "Unprintable error" here.
    return "Unprintable error";
}

// The critical check comes before the pending check. A critical code therefore ends the process
// even when an ordinary error is already pending.
ErrorCode err_raise(ErrorCode code) {
    std::string caption;
    if (const char* text = critical_text(code, caption)) {
        ask(caption, text, BoxButtons::ok);
        platform().exit_process(0);
    }
    ErrorCode expected = 0;
    // The mapping happens after the critical lookup, so 0 or -3 is recorded as 5 (Illegal function
    // call).
    if (code <= 0) code = error_illegal_function_call;
    // Only the first raise moves pending from 0 to its code. A later raise fails here, and
    // expected then holds the code already pending, which is returned in place of the new one.
    if (!err_state().pending.compare_exchange_strong(expected, code, std::memory_order_relaxed)) {
        return expected;
    }
    // Only the raise that recorded the error sets attention, which makes the next statement check
    // notice it.
    process_flags().attention.store(1, std::memory_order_relaxed);
    return code;
}

void err_out_of_memory(ErrorNumber critical) {
    err_raise(critical);
    // err_raise ends the process on a critical code (or, on a virtual platform, throws).
    std::abort();
}

ErrorDecision err_report() {
    // With nothing pending the code is 0, which has no row and reads "Unprintable error".
    const ErrorCode code = err_state().pending.load(std::memory_order_relaxed);
    // Codes 300 to 313 sit in the ordinary table, so err_raise records them as pending. Here,
    // though, they get an OK box and end the process. For example, 305 shows "Critical Error #305"
    // over "Line:N" and "Source memory has been freed".
    const bool critical = code >= 300 && code <= 313;
    std::string text =
        "Line:" + std::to_string(err_state().statement.load(std::memory_order_relaxed)) + "\n" +
        err_message(code);
    if (!critical) text += "\nContinue?";
    // The caption carries the full code. For example, 62 gives "Unhandled Error #62" with
    // "Continue?" appended to the text.
    const std::string caption =
        (critical ? "Critical Error #" : "Unhandled Error #") + std::to_string(code);

    if (critical) {
        ask(caption, text, BoxButtons::ok);
        platform().exit_process(0);
    }
    // On No the error stays pending, so err_pending remains true and runtime operations keep
    // returning at once while the caller ends the program.
    if (ask(caption, text, BoxButtons::yes_no) == BoxAnswer::no) {
        return ErrorDecision::end_program;
    }
    // Clearing the error only after Yes lets the next err_raise record a fresh error.
    err_state().pending.store(0, std::memory_order_relaxed);
    return ErrorDecision::resume;
}
