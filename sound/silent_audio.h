// SPDX-License-Identifier: GPL-3.0-or-later
// An audio device that plays every queued buffer the moment it is queued and makes no sound:
// the headless runner's, the one in use when no other is installed, and --no-sound's. The
// stream gets its blocks back on the next service, so sound memory stays flat however long the
// run.
#pragma once

#include "sound/audio_device.h"

#include <atomic>
#include <mutex>
#include <vector>

class SilentAudio : public AudioDevice {
  public:
    bool open_default_device() override { return true; }
    bool create_context() override { return true; }
    void set_listener_at_rest() override {}
    void set_distance_model_linear_clamped() override {}
    AudioHandle gen_source() override;
    void gen_buffers(int count, AudioHandle* out) override;
    int processed_count(AudioHandle source) override;
    void unqueue_buffers(AudioHandle source, int count, AudioHandle* out) override;
    void buffer_data(AudioHandle, const void*, int, int) override {}
    void queue_buffer(AudioHandle source, AudioHandle buffer) override;
    bool source_playing(AudioHandle) override { return false; }
    void play(AudioHandle) override {}
    void close_device() override {}

  private:
    std::atomic<AudioHandle> next_{1};
    std::mutex lock_;
    std::vector<AudioHandle> played_;
};
