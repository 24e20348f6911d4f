// A fixture base that gives each test a virtual platform and every process-wide flag at rest.
#pragma once

#include "base/flags.h"
#include "base/platform_virtual.h"
#include "errors/errors.h"

#include <gtest/gtest.h>

inline void reset_process_flags() {
    process_flags_reset();
    pending_error = 0;
    error_statement = 0;
}

class VirtualWorld : public ::testing::Test {
  protected:
    VirtualWorld() { reset_process_flags(); }
    ~VirtualWorld() override { reset_process_flags(); }
    VirtualPlatformGuard world;
    VirtualPlatform& vp = world.vp;
};
