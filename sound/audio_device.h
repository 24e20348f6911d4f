// SPDX-License-Identifier: GPL-3.0-or-later
// The audio output as the sound stream sees it: one device with one context, sources that play
// queued buffers of 16-bit stereo samples back to back. The real device is OpenAL Soft; tests
// and the headless runner put a silent one in its place.
#pragma once

#include <cstdint>

using AudioHandle = uint32_t;

class AudioDevice {
  public:
    virtual ~AudioDevice() = default;
    // Opens the default output device; false when there is none.
    virtual bool open_default_device() = 0;
    // Creates a context on the device with no attributes and makes it current; false when no
    // context was created.
    virtual bool create_context() = 0;
    // Listener at the origin, standing still.
    virtual void set_listener_at_rest() = 0;
    virtual void set_distance_model_linear_clamped() = 0;
    // Handles of 0 mean the library failed; the caller carries on and is simply not heard.
    virtual AudioHandle gen_source() = 0;
    virtual void gen_buffers(int count, AudioHandle* out) = 0;
    // Buffers the source has finished playing and not yet given back.
    virtual int processed_count(AudioHandle source) = 0;
    // Takes count processed buffers off the source, oldest first.
    virtual void unqueue_buffers(AudioHandle source, int count, AudioHandle* out) = 0;
    // Copies bytes of 16-bit stereo samples at rate frames per second into the buffer.
    virtual void buffer_data(AudioHandle buffer, const void* data, int bytes, int rate) = 0;
    virtual void queue_buffer(AudioHandle source, AudioHandle buffer) = 0;
    virtual bool source_playing(AudioHandle source) = 0;
    virtual void play(AudioHandle source) = 0;
    // Closes the device without destroying the context first.
    virtual void close_device() = 0;
};
