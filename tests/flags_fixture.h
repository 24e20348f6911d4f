// A fixture base that gives each test a virtual platform and a fresh runtime: every flag at rest
// and every record in its start state, owned by one Runtime.
#pragma once

#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"
#include "runtime/runtime.h"
#include "sound/silent_audio.h"

#include <gtest/gtest.h>

inline void reset_process_flags() {
    process_flags_reset();
    err_state().pending = 0;
    err_state().statement = 0;
    err_state().boxes_open = 0;
}

class VirtualWorld : public ::testing::Test {
  protected:
    ~VirtualWorld() override { reset_process_flags(); }
    VirtualPlatformGuard world;
    VirtualPlatform& vp = world.vp;
    SilentAudio silent_audio;
    Runtime runtime{vp, silent_audio};
};
