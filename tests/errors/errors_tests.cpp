/*
 * Checks how the runtime raises and reports errors, using the VirtualWorld fixture's virtual
 * platform. That platform records message boxes in vp.boxes, replays a preset answer and calls a
 * hook on each sleep. err_raise either records a pending code or, for the immediate critical
 * codes, shows a box and throws ProcessExit. statement_check then reports a pending code with the
 * statement number: Yes clears it, No ends the program, and codes 300 to 313 end the process. Each
 * test starts from a fresh Runtime, so loops that raise again clear pending or the box list
 * themselves.
 */
#include "base/flags.h"
#include "errors/errors.h"
#include "runtime/program.h"
#include "tests/flags_fixture.h"

using Errors = VirtualWorld;

// Zero and -7 both become 5, the code that the report test shows as "Illegal function call", and
// both set the attention flag.
TEST_F(Errors, zero_and_negative_codes_record_illegal_function_call) {
    for (ErrorCode code : {0, -7}) {
        // Pending is reset on each pass because a pending code keeps a later raise from being
        // recorded, as the next test shows.
        err_state().pending = 0;
        EXPECT_EQ(err_raise(code), 5);
        EXPECT_EQ(err_state().pending, 5);
        EXPECT_EQ(process_flags().attention, 1);
    }
}

TEST_F(Errors, the_first_of_two_errors_wins) {
    err_raise(error_overflow);
    // err_raise returns the code left pending, so the second raise answers with the first code,
    // not its own.
    EXPECT_EQ(err_raise(error_out_of_data), error_overflow);
    EXPECT_EQ(err_state().pending, error_overflow);
}

TEST_F(Errors, report_names_statement_message_and_asks_to_continue) {
    struct Case {
        ErrorCode code;
        uint32_t statement;
        const char* caption;
        const char* text;
    };
    // Each statement number goes into the "Line:" row of the text, and the caption carries the
    // code after '#'; statement 0 still prints "Line:0".
    const Case cases[] = {
        {3, 395, "Unhandled Error #3", "Line:395\nRETURN without GOSUB\nContinue?"},
        {5, 0, "Unhandled Error #5", "Line:0\nIllegal function call\nContinue?"},
        {15, 12, "Unhandled Error #15", "Line:12\nUnprintable error\nContinue?"},
        {258, 7, "Unhandled Error #258", "Line:7\nInvalid handle\nContinue?"},
    };
    for (const Case& c : cases) {
        // Clearing the list makes boxes[0] this pass's box; with the default answer the pending
        // code is cleared, so the next raise is recorded.
        vp.boxes.clear();
        err_raise(c.code);
        statement_check(c.statement);
        ASSERT_EQ(vp.boxes.size(), 1u);
        EXPECT_EQ(vp.boxes[0].caption, c.caption);
        EXPECT_EQ(vp.boxes[0].text, c.text);
        EXPECT_EQ(vp.boxes[0].buttons, BoxButtons::yes_no);
        EXPECT_EQ(err_state().pending, 0) << "Yes continues and forgets the error";
    }
}

TEST_F(Errors, no_ends_the_program_through_the_host) {
    vp.answer = BoxAnswer::no;
    // The host answers the end flag with the stop flag, as host_loop does.
    vp.on_sleep = [](int) {
        // Runs on each sleep the runtime asks of the virtual platform, so stop follows end while
        // the program thread waits.
        if (process_flags().end) process_flags().stop = 1;
    };
    err_raise(error_illegal_function_call);
    // After No the program thread leaves by throwing ThreadParked, not by returning, with end set
    // and bit 0 of threads_finished set.
    EXPECT_THROW(statement_check(20), ThreadParked);
    EXPECT_EQ(process_flags().end, 1);
    EXPECT_EQ(process_flags().threads_finished & 1, 1u);
}

TEST_F(Errors, critical_range_reports_without_continue_and_ends) {
    // These fourteen codes are recorded like ordinary ones by err_raise; only statement_check
    // shows their OK-only box and exits with 0.
    for (ErrorCode code = 300; code <= 313; ++code) {
        vp.boxes.clear();
        err_state().pending = 0;
        err_raise(code);
        try {
            statement_check(33);
            FAIL() << "code " << code << " must end the process";
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        ASSERT_EQ(vp.boxes.size(), 1u);
        EXPECT_EQ(vp.boxes[0].caption, "Critical Error #" + std::to_string(code));
        EXPECT_EQ(vp.boxes[0].text.find("Continue?"), std::string::npos);
        EXPECT_EQ(vp.boxes[0].buttons, BoxButtons::ok);
    }
    // After the loop boxes holds only code 313's box, so this checks that code's text with
    // statement 33.
    EXPECT_EQ(vp.boxes[0].text, "Line:33\nSource and destination memory have been freed");
}

TEST_F(Errors, immediate_critical_errors_show_their_box_and_exit_zero) {
    struct Case {
        ErrorCode code;
        const char* caption;
        const char* text;
    };
    // Here err_raise itself throws, with no statement check; some captions carry no number, and
    // some show a number other than the code (257 as #1, 504 as #4).
    const Case cases[] = {
        {11, "Critical Error", "Division by zero"},
        {256, "Critical Error", "Out of stack space"},
        {257, "Critical Error #1", "Out of memory"},
        {504, "Critical Error #4", "Out of memory"},
        {516, "Critical Error #16", "Out of memory"},
        {518, "Critical Error #18", "Out of memory"},
        {271, "Critical Error", "END/SYSTEM called within SUB _GL's scope"},
    };
    for (const Case& c : cases) {
        vp.boxes.clear();
        try {
            err_raise(c.code);
            FAIL() << "code " << c.code << " must end the process";
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        ASSERT_EQ(vp.boxes.size(), 1u);
        EXPECT_EQ(vp.boxes[0].caption, c.caption);
        EXPECT_EQ(vp.boxes[0].text, c.text);
        EXPECT_EQ(err_state().pending, 0) << "a critical error is never pending";
    }
}

// Every named critical number is exhausted storage: err_out_of_memory shows its box with OK
// alone and ends the process, and nothing is left pending.
TEST_F(Errors, every_named_critical_number_ends_the_process_through_err_out_of_memory) {
    for (ErrorNumber n : error_numbers) {
        // error_invalid_handle is skipped by name; the report test shows its code 258 as an
        // Unhandled Error that asks to continue.
        if (n < critical_out_of_stack_space || n == error_invalid_handle) continue;
        vp.boxes.clear();
        try {
            err_out_of_memory(n);
            FAIL() << "code " << n << " must end the process";
        } catch (const ProcessExit& e) {
            EXPECT_EQ(e.code, 0);
        }
        ASSERT_EQ(vp.boxes.size(), 1u) << "code " << n;
        // rfind at position 0 tests only that the caption starts with "Critical Error", with or
        // without a number after it.
        EXPECT_EQ(vp.boxes[0].caption.rfind("Critical Error", 0), 0u) << "code " << n;
        EXPECT_EQ(vp.boxes[0].buttons, BoxButtons::ok);
        EXPECT_EQ(err_state().pending, 0);
    }
}
