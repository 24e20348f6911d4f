// The seam to the front ends: what the runtime does when a front end cannot show a box.
#include "base/flags.h"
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
    BoxlessFrontEnd front_end;
    FrontEndPlatform system{front_end, platform()};
    SilentAudio audio;
    Runtime runtime{system, audio};
};

// An error dialog that cannot open is no answer: the game goes on as after Yes, and the
// player still reads the error on standard error.
TEST_F(FrontEndSeam, an_error_dialog_that_cannot_open_lets_the_game_go_on) {
    err_raise(4);
    err_state().statement = 7;
    testing::internal::CaptureStderr();
    const ErrorDecision decision = err_report();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(decision, ErrorDecision::resume);
    EXPECT_EQ(err_state().pending, 0);
    EXPECT_EQ(front_end.asked, 1);
    EXPECT_NE(said.find("Unhandled Error #4"), std::string::npos) << said;
    EXPECT_NE(said.find("Out of DATA"), std::string::npos) << said;
}

TEST_F(FrontEndSeam, a_box_that_cannot_open_is_reported_as_such) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::yes_no), BoxAnswer::failed);
    EXPECT_EQ(system.message_box("c", "t", BoxButtons::ok), BoxAnswer::failed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c\nt\nc\nt\n");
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
