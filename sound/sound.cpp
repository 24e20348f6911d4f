// SPDX-License-Identifier: GPL-3.0-or-later
// The sound path, in the order a tone travels it: snd_init at start-up; snd_tone checks the
// statement's arguments, snd_tone_generate synthesises the wave, snd_stream_write_tone paces the
// program and feeds snd_stream_push_frame, which packs frames into blocks and stores full ones in
// the ring; snd_stream_service on the host thread flushes an idle tail and hands blocks to the
// device; snd_close at shutdown.
#include "sound/sound.h"

#include "sound/silent_audio.h"

#include "base/platform.h"
#include "errors/errors.h"
#include "protocol/statement.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

namespace {

// The single process-wide sound state; snd_system returns it, and every function below reads it
// directly.
SoundSystem sound;

// Queue indices run 1 … snd_ring_capacity and 0 stays free to mean nothing stored yet, so the last
// index wraps to 1: 65536 gives 1, 5 gives 6.
int32_t ring_next(int32_t index) {
    return index == snd_ring_capacity ? 1 : index + 1;
}

// Spins with a yield until the flag was clear. It is not reentrant: a holder that calls it again
// spins forever. Acquire pairs with the release in unlock_stream.
void lock_stream() {
    while (sound.stream_lock.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

// True only when the flag was clear and is now taken; the host thread uses it so it never waits on
// the writer.
bool try_lock_stream() {
    return !sound.stream_lock.test_and_set(std::memory_order_acquire);
}

void unlock_stream() {
    sound.stream_lock.clear(std::memory_order_release);
}

// Replaces the stream's full block with a fresh one and stores the full one in the ring.
// Called with stream_lock held. When the ring is full, or no memory is left for a fresh block,
// the full block's sound is lost and the block is reused. Returns false when memory ran out
// (the caller reports it once the lock is let go).
bool store_full_block(SoundStream& s) {
    const int32_t write = s.queue_write.load(std::memory_order_relaxed);
    const int32_t next = ring_next(write);
    // The ring is full when the next index is the reader's: with read 1 and write 65536, next is
    // 1. One slot always stays empty so that full and empty differ, and while read is still 0 this
    // never matches.
    if (next == s.queue_read.load(std::memory_order_acquire)) {
        s.block_fill.store(0, std::memory_order_relaxed);
        return true;
    }
    auto* fresh = static_cast<uint8_t*>(std::malloc(snd_block_bytes));
    if (!fresh) {
        s.block_fill.store(0, std::memory_order_relaxed);
        return false;
    }
    // The full block moves into the slot by pointer. queue_write is published with release only
    // afterwards, so a reader that sees the new write also sees the slot.
    s.queue[write] = s.block;
    s.block = fresh;
    s.block_fill.store(0, std::memory_order_relaxed);
    s.queue_write.store(next, std::memory_order_release);
    // For the first block ever stored, write started at 1, so read goes from 0 to 1, the slot just
    // filled, and the host thread begins feeding this stream.
    if (s.queue_read.load(std::memory_order_relaxed) == 0) {
        s.queue_read.store(1, std::memory_order_release);
    }
    return true;
}

SoundStream* open_raw_stream(int32_t id) {
    SoundStream* s = snd_stream(id);
    return s && s->kind == 1 ? s : nullptr;
}

// Returns the new id, its slot index plus one, or 0 when all snd_max_handles slots are used or
// memory fails. The slot is stored before the count is published with release, so snd_stream's
// acquire load of the count also sees the pointer.
int32_t create_tone_stream() {
    const int32_t count = sound.handle_count.load(std::memory_order_relaxed);
    if (count == snd_max_handles) return 0;
    auto* s = new (std::nothrow) SoundStream;
    if (!s) return 0;
    s->block = static_cast<uint8_t*>(std::malloc(snd_block_bytes));
    if (!s->block) {
        delete s;
        return 0;
    }
    AudioDevice& device = snd_device();
    s->source = device.gen_source();
    device.gen_buffers(snd_stream_buffers, s->buffers);
    sound.handles[count].store(s, std::memory_order_release);
    sound.handle_count.store(count + 1, std::memory_order_release);
    return count + 1;
}

// The tail of a tone goes out once the writer has been quiet for 20 ms and everything before
// it is in the device's hands.
bool idle_tail_waiting(SoundStream& s) {
    // Read equal to write means every stored block is already fed. While read is still 0 it
    // differs from write, so no tail waits before the first block is stored.
    if (s.queue_read.load(std::memory_order_relaxed) !=
            s.queue_write.load(std::memory_order_acquire) ||
        s.block_fill.load(std::memory_order_relaxed) == 0)
        return false;
    const int64_t last_write = sound.tone_last_write_ms.load(std::memory_order_relaxed);
    // Strictly past 20 ms: a last write at 1000 still waits at 1020 and flushes at 1021.
    return clock_ms() > last_write + 20;
}

void flush_idle_tail(SoundStream& s) {
    // The unlocked peek and the flag test skip trying for the lock while the writer holds it, and
    // try_lock_stream keeps the host thread from ever waiting on the writer.
    if (!idle_tail_waiting(s) || sound.stream_lock.test(std::memory_order_relaxed)) return;
    if (!try_lock_stream()) return;
    // The writer may have added frames between the first look and the lock.
    if (idle_tail_waiting(s) && sound.tone_data_added.load(std::memory_order_relaxed)) {
        // Pads only when a write finished since the last flush, and clears that mark.
        sound.tone_data_added.store(false, std::memory_order_relaxed);
        const int32_t fill = s.block_fill.load(std::memory_order_relaxed);
        // Pads the rest with silence so the tail goes out as a whole block: a fill of 4000 bytes
        // gets 12384 zero bytes.
        std::memset(s.block + fill, 0, snd_block_bytes - fill);
        s.block_fill.store(snd_block_bytes, std::memory_order_relaxed);
        store_full_block(s);
        // The next tone starts a fresh block, so it gets a lead-in again.
        sound.tone_lead_in.store(true, std::memory_order_relaxed);
    }
    unlock_stream();
}

// Asks the device how many buffers finished, capped at the four this stream owns, and takes them
// back. For each handle it frees the block memory of the matching queued buffer and marks it
// returned (2). Handles that match no queued buffer, such as 0, are skipped.
void collect_played_buffers(SoundStream& s, AudioDevice& device) {
    int processed = device.processed_count(s.source);
    if (processed <= 0) return;
    if (processed > snd_stream_buffers) processed = snd_stream_buffers;
    AudioHandle done[snd_stream_buffers] = {};
    device.unqueue_buffers(s.source, processed, done);
    for (int k = 0; k < processed; ++k) {
        for (int i = 0; i < snd_stream_buffers; ++i) {
            if (s.buffers[i] != done[k] || s.buffer_state[i].load(std::memory_order_relaxed) != 1)
                continue;
            std::free(s.buffer_memory[i]);
            s.buffer_memory[i] = nullptr;
            s.buffer_state[i].store(2, std::memory_order_relaxed);
            break;
        }
    }
}

// Prefers a never-used buffer (0) over a returned one (2): states {1, 2, 0, 1} give index 2.
// Returns -1 when all are queued.
int free_buffer(const SoundStream& s) {
    for (int wanted : {0, 2}) {
        for (int i = 0; i < snd_stream_buffers; ++i) {
            if (s.buffer_state[i].load(std::memory_order_relaxed) == wanted) return i;
        }
    }
    return -1;
}

// Moves blocks from the ring to the device until the ring is empty or all four buffers are queued.
// Each pass collects finished buffers first so that one can be reused at once. It is only called
// for streams whose read is not 0.
void feed_device(SoundStream& s) {
    AudioDevice& device = snd_device();
    for (;;) {
        const int32_t read = s.queue_read.load(std::memory_order_relaxed);
        if (read == s.queue_write.load(std::memory_order_acquire)) return;
        collect_played_buffers(s, device);
        const int i = free_buffer(s);
        if (i < 0) return;
        uint8_t* block = s.queue[read];
        device.buffer_data(s.buffers[i], block, snd_block_bytes, snd_rate);
        device.queue_buffer(s.source, s.buffers[i]);
        // Starts the source when it is not playing, whether it never started or ran dry.
        if (!device.source_playing(s.source)) device.play(s.source);
        s.buffer_block[i] = read;
        // The block's memory now belongs to this buffer and is freed only when the device gives
        // the buffer back. queue_read moves on last, so the writer can reuse the slot only after
        // its pointer was taken.
        s.buffer_memory[i] = block;
        s.buffer_state[i].store(1, std::memory_order_relaxed);
        s.queue_read.store(ring_next(read), std::memory_order_release);
    }
}

// Frees the open block, the memory still held by buffers, and every ring block from read up to
// write. With read 0 the ring loop stops at once, since nothing was stored.
void free_stream(SoundStream* s) {
    std::free(s->block);
    for (uint8_t* memory : s->buffer_memory)
        std::free(memory);
    const int32_t write = s->queue_write.load(std::memory_order_relaxed);
    for (int32_t i = s->queue_read.load(std::memory_order_relaxed); i != 0 && i != write;
         i = ring_next(i)) {
        std::free(s->queue[i]);
    }
    delete s;
}

} // namespace

SoundSystem& snd_system() {
    return sound;
}

void snd_install_device(AudioDevice* device) {
    sound.device = device;
}

// The function-local silent device is made on the first call and serves whenever nothing is
// installed.
AudioDevice& snd_device() {
    static SilentAudio silent;
    return sound.device ? *sound.device : silent;
}

// Ids 1 … handle_count map to handles[id − 1]; 0, negatives and ids past the count give nullptr.
SoundStream* snd_stream(int32_t id) {
    if (id < 1 || id > sound.handle_count.load(std::memory_order_acquire)) return nullptr;
    return sound.handles[id - 1].load(std::memory_order_acquire);
}

// Relaxed stores suffice because no other thread may use sound meanwhile. It also clears
// stream_lock, so a flag left set is dropped.
void snd_reset() {
    const int32_t count = sound.handle_count.load(std::memory_order_relaxed);
    for (int32_t i = 0; i < count; ++i) {
        free_stream(sound.handles[i].load(std::memory_order_relaxed));
        sound.handles[i].store(nullptr, std::memory_order_relaxed);
    }
    sound.handle_count.store(0, std::memory_order_relaxed);
    sound.tone_stream.store(0, std::memory_order_relaxed);
    sound.tone_last_write_ms.store(0, std::memory_order_relaxed);
    sound.tone_lead_in.store(false, std::memory_order_relaxed);
    sound.tone_data_added.store(false, std::memory_order_relaxed);
    sound.stream_lock.clear(std::memory_order_relaxed);
}

namespace {
std::atomic<bool> audio_optional{false};
std::atomic<const char*> silent_note{nullptr};

// A device that would not open or make a context: silence when audio is optional.
bool fall_back_to_silence(const char* note) {
    if (!audio_optional.load(std::memory_order_relaxed)) return false;
    // Closes the device that failed before the silent one takes over.
    snd_device().close_device();
    snd_install_device(nullptr); // the silent device
    silent_note.store(note, std::memory_order_relaxed);
    return true;
}
} // namespace

void snd_set_audio_optional(bool optional) {
    audio_optional.store(optional, std::memory_order_relaxed);
}

const char* snd_silent_note() {
    return silent_note.load(std::memory_order_relaxed);
}

namespace {
// How to play on without sound; OpenAL Soft also takes its null driver.
#ifdef _WIN32
constexpr const char* soundless_hint = "road-of-the-risen --no-sound";
#else
constexpr const char* soundless_hint =
    "road-of-the-risen --no-sound (or ALSOFT_DRIVERS=null road-of-the-risen)";
#endif
} // namespace

// Opens the device, then its context, then sets the listener and distance model. A fallback to
// silence returns early and skips those settings.
void snd_init() {
    AudioDevice& device = snd_device();
    if (!device.open_default_device()) {
        if (fall_back_to_silence("road-of-the-risen: no audio device could be opened; the game "
                                 "played without sound.\n"))
            return;
        std::fprintf(stderr,
                     "road-of-the-risen: the audio device could not be opened. To play without "
                     "sound: %s\n",
                     soundless_hint);
        platform().exit_process(exit_no_audio_device);
    }
    if (!device.create_context()) {
        if (fall_back_to_silence("road-of-the-risen: no audio context could be created; the game "
                                 "played without sound.\n"))
            return;
        std::fprintf(stderr,
                     "road-of-the-risen: no audio context could be created on the audio device. "
                     "To play without sound: %s\n",
                     soundless_hint);
        platform().exit_process(exit_no_audio_context);
    }
    device.set_listener_at_rest();
    device.set_distance_model_linear_clamped();
}

void snd_close() {
    snd_device().close_device();
}

void snd_tone(double frequency, double duration) {
    if (err_pending()) return;
    // frequency != frequency is true only for NaN, which the other comparisons let through. 20 Hz
    // raises, 0 passes as silence, 37 passes.
    if ((frequency < 37 && frequency != 0) || frequency > 32767 || frequency != frequency) {
        err_raise(error_illegal_function_call);
        return;
    }
    if (duration < 0 || duration > 65535 || duration != duration) {
        err_raise(error_illegal_function_call);
        return;
    }
    // A zero duration plays nothing and holds nothing back.
    if (duration == 0) return;
    // Ticks become seconds: 18.2 ticks make 1 s, which is 44100 frames.
    ToneBuffer tone = snd_tone_generate(frequency, duration / 18.2, 1.0);
    snd_stream_write_tone(tone, tone.bytes, true);
}

ToneBuffer snd_tone_generate(double frequency, double seconds, double volume) {
    ToneBuffer tone;
    const double total = 44100 * seconds;
    int64_t n = static_cast<int64_t>(total);
    // Frames are truncated and never fewer than one: 0.5 ms gives 22.05, so 22, and 0 s gives a
    // single silent frame.
    if (n == 0) n = 1;
    try {
        tone.samples.resize(static_cast<size_t>(n) * 2);
    } catch (const std::bad_alloc&) {
        err_out_of_memory(critical_sound_storage);
    }
    const double amplitude = 32767 * volume;
    // The per-frame step is 4f/44100, because a period swings 0→1→−1→0, four units: 441 Hz gives
    // 0.04, a period of 100 frames.
    const double step = total != 0 ? 4 * frequency * seconds / total : 0;
    double value = 0.0;
    bool up = true;
    // Starts positive so frame 0 is never taken as a rising crossing.
    int16_t previous = 1;
    int64_t last_rise = 0;
    int16_t* out = tone.samples.data();
    for (int64_t i = 0; i < n; ++i) {
        // Truncates toward zero: value 0.5 at full volume gives 16383.
        const auto s = static_cast<int16_t>(static_cast<int32_t>(value * amplitude));
        out[2 * i] = s;
        out[2 * i + 1] = s;
        if (s > 0 && previous <= 0) last_rise = i;
        previous = s;
        value += up ? step : -step;
        // Above 22 050 Hz one step spans more than the whole swing: keep reflecting until the
        // value is back inside ±1.
        for (;;) {
            if (up && value >= 1) {
                up = false;
                // Reflects off the peak: an overshoot to 1.1 comes back as 0.9.
                value = 2 - value;
            } else if (!up && value <= -1) {
                up = true;
                value = -2 - value;
            } else {
                break;
            }
        }
    }
    // Counts four bytes per frame up to the last rising crossing, so playback stops just before
    // the wave turns positive: a last rise at frame 44000 gives 176000 bytes. With no rise after
    // frame 0, all n frames play.
    tone.bytes = (last_rise != 0 ? last_rise : n) * 4;
    return tone;
}

void snd_stream_write_tone(ToneBuffer& buffer, int64_t bytes, bool wait) {
    int32_t id = sound.tone_stream.load(std::memory_order_relaxed);
    if (id == 0) {
        id = create_tone_stream();
        // 0 means no free slot or no memory, reported as out of sound storage.
        if (id == 0) err_out_of_memory(critical_sound_storage);
        sound.tone_stream.store(id, std::memory_order_relaxed);
        sound.tone_lead_in.store(true, std::memory_order_relaxed);
    }

    int64_t backlog = 0;
    if (wait) {
        const double queued = snd_stream_queued_seconds(id);
        // Queued milliseconds are taken ×0.95 − 250, never below 0: 1.0 s queued gives 700 ms of
        // extra wait.
        backlog =
            static_cast<int64_t>(static_cast<double>(static_cast<int64_t>(queued * 1000)) * 0.95) -
            250;
        if (backlog < 0) backlog = 0;
    }

    const int64_t frames = bytes / 4;
    // Deciding on the lead-in and marking the stream busy happen under the lock, so that the
    // idle flush cannot slip in between them and pad the previous tail after the decision.
    lock_stream();
    // The exchange reads and clears the lead-in flag at once, so only this write sees it.
    const bool lead_in = sound.tone_lead_in.exchange(false, std::memory_order_relaxed);
    // Stamps the write so the idle flush waits 20 ms from now.
    sound.tone_last_write_ms.store(clock_ms(), std::memory_order_relaxed);
    unlock_stream();
    if (lead_in) {
        // Pads a tone shorter than a block with leading silence so that it fills exactly one block
        // (4096 frames) and is stored at once: a 1000-frame tone gets 3096 silent frames. Longer
        // tones get none.
        for (int64_t lead = snd_block_frames - frames; lead > 0; --lead) {
            snd_stream_push_frame(0.0f, std::nullopt, id);
        }
    }
    const int16_t* samples = buffer.samples.data();
    for (int64_t i = 0; i < frames; ++i) {
        // Scales back to −1 … 1 by 32768; push_frame scales by 32767, so 32767 returns as 32766.
        snd_stream_push_frame(samples[2 * i] / 32768.0f, samples[2 * i + 1] / 32768.0f, id);
    }
    // Set only after the whole tone is in, for the idle flush and snd_stream_quiet.
    sound.tone_data_added.store(true, std::memory_order_relaxed);
    buffer = ToneBuffer{};

    if (wait) {
        // Tone length in ms, taken ×0.95 − 250: 44100 frames give 1000 ms and a 700 ms wait. At
        // 264 ms or less w is not positive, and then the backlog is not waited either.
        const int64_t t = frames * 1000 / snd_rate;
        const int64_t w = static_cast<int64_t>(static_cast<double>(t) * 0.95) - 250;
        if (w > 0) statement_delay(static_cast<double>(w + backlog) / 1000);
    }
}

void snd_stream_push_frame(float left, std::optional<float> right, int32_t id) {
    if (id == 0) return;
    SoundStream* s = open_raw_stream(id);
    if (!s) {
        err_raise(error_illegal_function_call);
        return;
    }
    lock_stream();
    // Only the tone stream's writes delay its idle flush.
    if (id == sound.tone_stream.load(std::memory_order_relaxed)) {
        sound.tone_last_write_ms.store(clock_ms(), std::memory_order_relaxed);
    }
    // Out-of-range input is clipped: a 16-bit sample cannot hold more.
    auto to_sample = [](float v) {
        if (v > 1.0f) v = 1.0f;
        if (v < -1.0f) v = -1.0f;
        // Clipped, then truncated: 0.5 gives 16383 and 2.0 gives 32767.
        return static_cast<int16_t>(v * 32767);
    };
    const int16_t l = to_sample(left);
    const int16_t r = right ? to_sample(*right) : l;
    int32_t fill = s->block_fill.load(std::memory_order_relaxed);
    if (fill < snd_block_bytes) {
        std::memcpy(s->block + fill, &l, 2);
        std::memcpy(s->block + fill + 2, &r, 2);
        fill += 4;
        s->block_fill.store(fill, std::memory_order_relaxed);
    }
    bool memory_ran_out = false;
    // The block is stored under the same lock, and the out-of-memory report waits until after the
    // unlock.
    if (fill == snd_block_bytes) memory_ran_out = !store_full_block(*s);
    unlock_stream();
    if (memory_ran_out) err_out_of_memory(critical_sound_storage);
}

double snd_stream_queued_seconds(int32_t id) {
    if (id == 0) return 0;
    const SoundStream* s = open_raw_stream(id);
    if (!s) {
        err_raise(error_illegal_function_call);
        return 0;
    }
    const int32_t read = s->queue_read.load(std::memory_order_acquire);
    // A stream that never stored a block reads as 0 s.
    if (read == 0) return 0;
    const int32_t write = s->queue_write.load(std::memory_order_acquire);
    // Counts the blocks between read and write, across the wrap: read 65535 and write 2 give 3.
    int64_t count = write >= read ? write - read : write + snd_ring_capacity - read;
    // Buffers still queued on the device count too; the partly filled open block never does.
    for (const auto& state : s->buffer_state) {
        if (state.load(std::memory_order_relaxed) == 1) ++count;
    }
    // Each block is 4096 frames, so 3 blocks plus 2 queued buffers give 20480 / 44100 ≈ 0.464 s.
    return static_cast<double>(count * snd_block_frames) / snd_rate;
}

bool snd_stream_quiet() {
    const int32_t count = sound.handle_count.load(std::memory_order_acquire);
    for (int32_t id = 1; id <= count; ++id) {
        SoundStream* s = sound.handles[id - 1].load(std::memory_order_acquire);
        if (!s || s->kind != 1) continue;
        const int32_t read = s->queue_read.load(std::memory_order_acquire);
        if (read == 0) continue;
        if (read != s->queue_write.load(std::memory_order_acquire)) return false;
        // A tone tail written since the last flush still needs flushing.
        if (id == sound.tone_stream.load(std::memory_order_relaxed) &&
            s->block_fill.load(std::memory_order_relaxed) != 0 &&
            sound.tone_data_added.load(std::memory_order_relaxed))
            return false;
    }
    return true;
}

void snd_stream_service() {
    const int32_t count = sound.handle_count.load(std::memory_order_acquire);
    for (int32_t id = 1; id <= count; ++id) {
        SoundStream* s = sound.handles[id - 1].load(std::memory_order_acquire);
        if (!s || s->kind != 1 || s->queue_read.load(std::memory_order_acquire) == 0) continue;
        // Flushing first lets a tail padded now reach the device in this same pass.
        if (id == sound.tone_stream.load(std::memory_order_relaxed)) flush_idle_tail(*s);
        feed_device(*s);
    }
}
