// SPDX-License-Identifier: GPL-3.0-or-later
// A silent AudioDevice for tests and the headless runner. It records every call that shapes the
// output, keeps each source's queue of buffers, and plays them either when a test says so
// (finish_buffers) or, with clock_driven set, in step with the platform clock.
#pragma once

#include "sound/audio_device.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

class VirtualAudioDevice : public AudioDevice {
  public:
    bool open_default_device() override;
    bool create_context() override;
    void set_listener_at_rest() override;
    void set_distance_model_linear_clamped() override;
    AudioHandle gen_source() override;
    void gen_buffers(int count, AudioHandle* out) override;
    int processed_count(AudioHandle source) override;
    void unqueue_buffers(AudioHandle source, int count, AudioHandle* out) override;
    void buffer_data(AudioHandle buffer, const void* data, int bytes, int rate) override;
    void queue_buffer(AudioHandle source, AudioHandle buffer) override;
    bool source_playing(AudioHandle source) override;
    void play(AudioHandle source) override;
    void close_device() override;

    // Settings a test makes before use.
    bool device_opens = true;
    bool context_created = true;
    // Buffers play out in real time on the platform clock (44.1 frames per millisecond).
    bool clock_driven = false;

    // Plays the n oldest unplayed buffers of the source to their end; when none is left the
    // source stops, as the library's does.
    void finish_buffers(AudioHandle source, int n);

    // What the test inspects (each takes the device's lock).
    std::vector<std::string> calls() const;
    // The samples of every buffer queued, in queue order, one entry per queue call.
    std::vector<std::vector<int16_t>> queued() const;
    // Left/right samples of everything played so far, back to back.
    std::vector<int16_t> played() const;
    int queued_count(AudioHandle source) const;
    int play_count() const;
    bool closed() const;

  private:
    struct Source {
        std::deque<AudioHandle> queue; // oldest first
        int processed = 0;             // how many of the oldest have played
        bool playing = false;
        int64_t start_ms = 0;      // clock_driven: when playback of the current run began
        int64_t frames_played = 0; // clock_driven: frames of this run already accounted for
    };
    void advance(Source& s);
    void finish_one(Source& s);

    mutable std::mutex lock_;
    std::vector<std::string> calls_;
    std::map<AudioHandle, Source> sources_;
    std::map<AudioHandle, std::vector<int16_t>> buffers_;
    std::vector<std::vector<int16_t>> queued_;
    std::vector<int16_t> played_;
    AudioHandle next_handle_ = 1;
    int play_count_ = 0;
    bool closed_ = false;
};
