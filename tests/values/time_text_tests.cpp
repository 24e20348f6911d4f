/*
 * Tests rts_time, which formats vp.time_of_day as a disposable HH:MM:SS temporary, along with its
 * error paths. A failing clock sets pending error 5 and raises attention. An error that is already
 * pending gives an empty text and leaves that error in place.
 */
#include "values/time_text.h"

#include "base/flags.h"
#include "errors/errors.h"
#include "tests/flags_fixture.h"

#include <string>

namespace {

class TimeTextTest : public VirtualWorld {
  protected:
};

std::string text(const RtString* s) {
    return std::string(reinterpret_cast<const char*>(s->data), static_cast<size_t>(s->len));
}

TEST_F(TimeTextTest, the_time_of_day_is_two_digits_each_with_colons) {
    struct Case {
        LocalTime at;
        const char* text;
    } cases[] = {
        {{9, 5, 7}, "09:05:07"},
        {{14, 5, 9}, "14:05:09"},
        {{0, 0, 0}, "00:00:00"},
        {{23, 59, 59}, "23:59:59"},
    };
    for (const Case& c : cases) {
        vp.time_of_day = c.at;
        RtString* t = rts_time();
        EXPECT_EQ(text(t), c.text);
        EXPECT_EQ(t->is_temp, 1);
        EXPECT_EQ(t->is_readonly, 0) << "a disposable temporary: the cuts work in place";
    }
}

TEST_F(TimeTextTest, a_failing_clock_raises_error_5_and_gives_an_empty_text) {
    vp.time_fails = true;
    RtString* t = rts_time();
    EXPECT_EQ(t->len, 0);
    // The failure is recorded as pending error 5 with attention raised, and the caller still
    // receives a string of length 0.
    EXPECT_EQ(err_state().pending, 5);
    EXPECT_EQ(process_flags().attention, 1);
}

TEST_F(TimeTextTest, nothing_is_read_while_an_error_is_pending) {
    err_state().pending = 6;
    vp.time_of_day = {9, 5, 7};
    // The time was set, yet the result is empty, so rts_time returns before reading it.
    EXPECT_EQ(rts_time()->len, 0);
    EXPECT_EQ(err_state().pending, 6);
}

} // namespace
