// SPDX-License-Identifier: GPL-3.0-or-later
// Tones: each one is synthesised as a triangle wave, appended to one sample stream by the
// program thread, and handed to the audio device block by block by the host thread, while the
// program is held back only enough to keep about a quarter of a second queued ahead.
#pragma once

#include "sound/audio_device.h"

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

constexpr int snd_rate = 44100;        // frames per second
constexpr int snd_block_bytes = 16384; // a frame is two 16-bit samples, left then right
constexpr int snd_block_frames = snd_block_bytes / 4;
constexpr int32_t snd_ring_capacity = 65536; // queue indices 1 … 65 536
constexpr int snd_stream_buffers = 4;

// One raw sample stream. The writer (program thread) fills block and stores full blocks at
// queue_write; the reader (host thread) hands blocks from queue_read to the device's buffers.
struct SoundStream {
    int kind = 1; // 1: raw sample stream, the only kind there is
    // Guarded by stream_lock, as is the storing of full blocks. block_fill is atomic only so
    // that the host thread may glance at it before taking the lock.
    uint8_t* block = nullptr;
    std::atomic<int32_t> block_fill{0};
    std::vector<uint8_t*> queue = std::vector<uint8_t*>(snd_ring_capacity + 1);
    int32_t queue_capacity = snd_ring_capacity;
    // A block is completely stored before queue_write moves past it (release/acquire).
    std::atomic<int32_t> queue_read{0}; // 0 until the first block is stored
    std::atomic<int32_t> queue_write{1};
    AudioHandle source = 0;
    AudioHandle buffers[snd_stream_buffers] = {};
    // 0 never used, 1 queued on the source, 2 played and given back.
    std::atomic<int32_t> buffer_state[snd_stream_buffers] = {};
    int32_t buffer_block[snd_stream_buffers] = {}; // queue index of the block it holds
    // The block memory each buffer holds until it comes back. Kept here rather than looked up
    // through buffer_block: a nearly full ring may already have reused that queue slot.
    uint8_t* buffer_memory[snd_stream_buffers] = {};
};

constexpr int snd_max_handles = 8;

// All sound state of the process: the device, the list of sound handles (ids from 1) and the
// tone stream's bookkeeping.
struct SoundSystem {
    AudioDevice* device = nullptr; // nullptr: silence
    std::atomic<SoundStream*> handles[snd_max_handles] = {};
    std::atomic<int32_t> handle_count{0};
    std::atomic<int32_t> tone_stream{0};
    std::atomic<int64_t> tone_last_write_ms{0};
    std::atomic<bool> tone_lead_in{false};
    std::atomic<bool> tone_data_added{false};
    // Held by whoever changes a stream's block, block_fill or queue_write.
    std::atomic_flag stream_lock;
};

SoundSystem& snd_system();

// The device the stream plays on; nullptr puts back the silent one.
void snd_install_device(AudioDevice* device);
AudioDevice& snd_device();
// Releases every stream and forgets the tone stream (tests). No thread may be using sound.
void snd_reset();

// Opens the default output device with its context; ends the process with 111 when there is
// no device and 222 when no context can be made, after saying so on standard error. With audio
// optional it installs the silent device instead and keeps a note for snd_silent_note.
void snd_init();
// Whether snd_init may fall back to silence (set before start-up; off by default).
void snd_set_audio_optional(bool optional);
// The line to tell the player after the process gave back its terminal, when snd_init fell back
// to silence; nullptr otherwise.
const char* snd_silent_note();
void snd_close();

// The tone statement: frequency in hertz (0 is silence, else 37 … 32 767), duration in clock
// ticks of 1/18.2 s (0 … 65 535); out of range raises error 5. Long tones make the caller
// wait until about a quarter of a second of sound is left queued.
void snd_tone(double frequency, double duration);

// A generated tone: samples holds every generated frame (left, right); bytes is how much of
// it to play, which stops just before the last rising zero crossing.
struct ToneBuffer {
    std::vector<int16_t> samples;
    int64_t bytes = 0;
    int64_t frames() const { return static_cast<int64_t>(samples.size() / 2); }
};
// Triangle wave of frequency for seconds at volume (1.0 full scale). When memory runs out the
// process ends through critical error 505.
ToneBuffer snd_tone_generate(double frequency, double seconds, double volume);

// Appends bytes of the buffer to the tone stream (creating it on first use) and releases the
// buffer; with wait, holds the caller back for the part of the tone beyond the quarter second.
void snd_stream_write_tone(ToneBuffer& buffer, int64_t bytes, bool wait);

// Appends one frame (−1 … 1, right = left when absent) to stream id; id 0 does nothing, an id
// that names no open raw stream raises error 5.
void snd_stream_push_frame(float left, std::optional<float> right, int32_t id);

// Seconds of sound in full blocks not yet played out, counting buffers not yet collected.
double snd_stream_queued_seconds(int32_t id);

// Host thread, once a cycle: flushes the tail of an idle tone and feeds full blocks to the
// device.
void snd_stream_service();
// Whether snd_stream_service has nothing to do until the program writes sound again: no block
// waits for the device and no tone's tail for its flush (host thread).
bool snd_stream_quiet();

// The stream of a sound handle id, nullptr when there is none.
SoundStream* snd_stream(int32_t id);
