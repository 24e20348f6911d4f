// The audio device of a real game: OpenAL Soft's default output.
#pragma once

#include "sound/audio_device.h"

// The device over OpenAL Soft (one per process).
AudioDevice& openal_device();
