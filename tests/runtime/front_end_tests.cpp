// The seam to the front ends: what the runtime does when a front end cannot show a box.
#include "base/platform_posix.h"
#include "errors/errors.h"
#include "runtime/front_end.h"
#include "runtime/front_end_platform.h"
#include "runtime/runtime.h"
#include "sound/silent_audio.h"
#include "tests/flags_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BoxlessFrontEnd : public FrontEnd {
  public:
    bool open() override { return true; }
    FrontEndDraws draws() const override { return FrontEndDraws::cells; }
    void run() override {}
    BoxAnswer message_box(const std::string&, const std::string&, BoxButtons) override {
        ++asked;
        return BoxAnswer::failed;
    }
    KeyboardState keyboard_state() override { return {}; }
    int asked = 0;
};

class FrontEndSeam : public ::testing::Test {
  protected:
    FrontEndSeam() {
        reset_process_flags();
        platform_install(&system);
    }
    ~FrontEndSeam() override {
        platform_install(nullptr);
        reset_process_flags();
    }
    BoxlessFrontEnd front_end;
    FrontEndPlatform system{front_end, platform()};
};

// Where no box can be shown, whether no front end is there (the operating system's platform
// alone) or the front end's box failed: the player reads the text on standard error, and an
// error's question, which no one answered, lets the game go on.
TEST_F(FrontEndSeam, an_error_dialog_that_cannot_open_lets_the_game_go_on) {
    PosixPlatform alone;
    for (Platform* boxless : {static_cast<Platform*>(&system), static_cast<Platform*>(&alone)}) {
        SCOPED_TRACE(boxless == &system ? "front end" : "no front end");
        platform_install(boxless);
        err_raise(4);
        err_state().statement = 7;
        testing::internal::CaptureStderr();
        const ErrorDecision decision = err_report();
        const std::string said = testing::internal::GetCapturedStderr();
        platform_install(&system);
        EXPECT_EQ(decision, ErrorDecision::resume);
        EXPECT_EQ(err_state().pending, 0);
        EXPECT_EQ(said, "Unhandled Error #4\nLine:7\nOut of DATA\nContinue?\n");
    }
    EXPECT_EQ(front_end.asked, 1);
}

TEST_F(FrontEndSeam, a_box_that_cannot_open_is_reported_as_such) {
    PosixPlatform alone;
    testing::internal::CaptureStderr();
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::yes_no), BoxAnswer::failed);
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    EXPECT_EQ(alone.message_box("c", "t", BoxButtons::yes_no), BoxAnswer::failed);
    EXPECT_EQ(alone.message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c\nt\nc\nt\nc\nt\nc\nt\n");
}

} // namespace

namespace {

// The records belong to the process: a second runtime would reset them under the first.
TEST(RuntimeOwnership, a_second_runtime_while_one_lives_stops_with_a_message) {
    EXPECT_EXIT(
        {
            VirtualPlatform vp;
            SilentAudio audio;
            Runtime first(vp, audio);
            Runtime second(vp, audio);
        },
        testing::ExitedWithCode(exit_second_runtime), "second Runtime");
}

} // namespace
