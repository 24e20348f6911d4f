// SPDX-License-Identifier: GPL-3.0-or-later
// A fixture base that gives each test a virtual platform and a fresh runtime: every flag at rest
// and every record in its start state, owned by one Runtime. The Runtime's construction is the
// only reset a test needs; fixtures reset only what their own front end keeps.
#pragma once

#include "base/platform_virtual.h"
#include "runtime/runtime.h"
#include "sound/silent_audio.h"

#include <gtest/gtest.h>

#include <optional>

class VirtualWorld : public ::testing::Test {
  protected:
    // A fresh runtime that plays through device instead of the silent one.
    void use_audio(AudioDevice& device) {
        runtime.reset();
        runtime.emplace(vp, device);
    }

    VirtualPlatformGuard world;
    VirtualPlatform& vp = world.vp;
    SilentAudio silent_audio;
    std::optional<Runtime> runtime{std::in_place, vp, silent_audio};
};
