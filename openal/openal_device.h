// SPDX-License-Identifier: GPL-3.0-or-later
// The audio device of a real game: OpenAL Soft's default output.
#pragma once

#include "sound/audio_device.h"

// The device over OpenAL Soft (one per process).
AudioDevice& openal_device();
// Whether OpenAL Soft's mixing is paused now (nothing queued or playing).
bool openal_mixing_paused();
