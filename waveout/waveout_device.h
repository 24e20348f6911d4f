// SPDX-License-Identifier: GPL-3.0-or-later
// The audio device of a game on Windows: waveOut, through the default output (the wave mapper).
#pragma once

#include "sound/audio_device.h"

// The device over waveOut (one per process).
AudioDevice& waveout_device();
