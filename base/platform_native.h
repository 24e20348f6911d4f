// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's own Platform, under one name for start-up and the tests.
#pragma once

#ifdef _WIN32
#include "base/platform_win32.h"
using NativePlatform = WindowsPlatform;
#else
#include "base/platform_posix.h"
using NativePlatform = PosixPlatform;
#endif
