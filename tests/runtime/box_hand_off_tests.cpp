// SPDX-License-Identifier: GPL-3.0-or-later
// The box handed from the asking thread to the front end's thread: the answer reaches the
// asker, one box at a time, the answer that ends the game once no one is there, and nothing
// left waiting once the front end closes.
#include "runtime/box_hand_off.h"

#include "tests/bounded_wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace {

// Asks on a thread of its own; the future holds the answer.
std::future<BoxAnswer> ask_async(BoxHandOff& hand_off, BoxButtons buttons,
                                 std::atomic<int>* posted = nullptr) {
    // hand_off is captured by reference, so every test collects each future before its BoxHandOff
    // goes out of scope.
    return std::async(std::launch::async, [&hand_off, buttons, posted] {
        // The callback given to ask counts how often the box was posted to the front end's thread;
        // a null counter makes the post do nothing.
        return hand_off.ask({"Caption", "Text", buttons}, [posted] {
            if (posted != nullptr) posted->fetch_add(1);
        });
    });
}

// Polls showing() through wait_until and returns its result, for tests that need the box up but
// not the post count.
bool shown(BoxHandOff& hand_off) {
    return wait_until([&] { return hand_off.showing(); });
}

TEST(BoxHandOff, the_front_ends_answer_reaches_the_asker_and_a_key_that_answers_nothing_waits) {
    BoxHandOff hand_off;
    EXPECT_FALSE(hand_off.showing());
    EXPECT_FALSE(hand_off.answer(BoxAnswer::yes)) << "no box to answer";
    std::atomic<int> posted{0};
    std::future<BoxAnswer> asked = ask_async(hand_off, BoxButtons::yes_no, &posted);
    // The front end's thread is woken once the box is there.
    ASSERT_TRUE(wait_until([&] { return posted.load() == 1; }));
    BoxHandOff::Box box;
    ASSERT_TRUE(hand_off.showing(&box));
    EXPECT_EQ(box.caption, "Caption");
    EXPECT_EQ(box.text, "Text");
    EXPECT_EQ(box.buttons, BoxButtons::yes_no);
    // failed is the answer of a key that answers nothing: answer accepts it and returns true, yet
    // the asker keeps waiting until a real answer arrives.
    EXPECT_TRUE(hand_off.answer(BoxAnswer::failed)) << "the box takes the key";
    EXPECT_TRUE(hand_off.showing()) << "and stays open";
    EXPECT_TRUE(hand_off.answer(BoxAnswer::no));
    EXPECT_EQ(get_within_limit(asked, "the answer"), BoxAnswer::no);
    // Once answered, the box is gone, so showing is false before any other ask.
    EXPECT_FALSE(hand_off.showing());
}

TEST(BoxHandOff, a_second_box_waits_until_the_first_is_answered) {
    BoxHandOff hand_off;
    std::atomic<int> first_posted{0}, second_posted{0};
    std::future<BoxAnswer> first = ask_async(hand_off, BoxButtons::ok, &first_posted);
    ASSERT_TRUE(wait_until([&] { return first_posted.load() == 1; }));
    std::future<BoxAnswer> second = ask_async(hand_off, BoxButtons::yes_no, &second_posted);
    BoxHandOff::Box box;
    ASSERT_TRUE(hand_off.showing(&box));
    EXPECT_EQ(box.buttons, BoxButtons::ok) << "the first box stays the one shown";
    // The second asker is queued without posting; its post comes only after the first answer.
    EXPECT_EQ(second_posted.load(), 0);
    EXPECT_TRUE(hand_off.answer(BoxAnswer::ok));
    EXPECT_EQ(get_within_limit(first, "the first answer"), BoxAnswer::ok);
    ASSERT_TRUE(wait_until([&] { return second_posted.load() == 1; }));
    ASSERT_TRUE(hand_off.showing(&box));
    EXPECT_EQ(box.buttons, BoxButtons::yes_no);
    EXPECT_TRUE(hand_off.answer(BoxAnswer::yes));
    EXPECT_EQ(get_within_limit(second, "the second answer"), BoxAnswer::yes);
}

TEST(BoxHandOff, with_no_one_there_the_open_box_and_every_later_one_get_the_ending_answer) {
    for (const BoxButtons buttons : {BoxButtons::ok, BoxButtons::yes_no}) {
        // The ending answer is ok for an OK box and no for a Yes/No box.
        const BoxAnswer ending = buttons == BoxButtons::ok ? BoxAnswer::ok : BoxAnswer::no;
        BoxHandOff hand_off;
        std::future<BoxAnswer> open = ask_async(hand_off, buttons);
        ASSERT_TRUE(shown(hand_off));
        // unattended releases the box already shown with the ending answer; from then on each ask
        // returns it at once without posting.
        hand_off.unattended();
        EXPECT_EQ(get_within_limit(open, "the open box's answer"), ending);
        std::atomic<int> posted{0};
        std::future<BoxAnswer> later = ask_async(hand_off, buttons, &posted);
        EXPECT_EQ(get_within_limit(later, "a later box's answer"), ending);
        EXPECT_EQ(posted.load(), 0) << "a box no one can answer is not shown";
    }
}

TEST(BoxHandOff, once_shut_the_open_box_the_waiting_one_and_every_later_one_fail) {
    BoxHandOff hand_off;
    std::atomic<int> first_posted{0};
    std::future<BoxAnswer> open = ask_async(hand_off, BoxButtons::yes_no, &first_posted);
    ASSERT_TRUE(wait_until([&] { return first_posted.load() == 1; }));
    // Queued behind the open box and never posted, so shut must end a waiting ask as well as the
    // shown one.
    std::future<BoxAnswer> waiting = ask_async(hand_off, BoxButtons::ok);
    // After shut, showing is false, answer is refused, and every ask, including later ones,
    // returns failed.
    hand_off.shut();
    EXPECT_EQ(get_within_limit(open, "the open box's end"), BoxAnswer::failed);
    EXPECT_EQ(get_within_limit(waiting, "the waiting box's end"), BoxAnswer::failed);
    EXPECT_FALSE(hand_off.showing());
    EXPECT_FALSE(hand_off.answer(BoxAnswer::yes));
    std::future<BoxAnswer> later = ask_async(hand_off, BoxButtons::ok);
    EXPECT_EQ(get_within_limit(later, "a later box's end"), BoxAnswer::failed);
}

} // namespace
