/*
 * Stands in for the audio device in memory and records what is asked of it. Each source keeps a
 * queue of buffer handles and a count of how many it has played. Playback moves on in one of two
 * ways: from the platform clock when clock_driven is set, or when a test calls finish_buffers. The
 * samples of each finished buffer are appended to played_. Every method takes lock_, so a test
 * thread can read calls(), queued() and played() while the sound stream works the device.
 */
#include "sound/audio_virtual.h"

#include "base/platform.h"

#include <cstring>

bool VirtualAudioDevice::open_default_device() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("open_default_device");
    // The answer comes from device_opens, which a test sets to make the open fail.
    return device_opens;
}

bool VirtualAudioDevice::create_context() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("create_context");
    return context_created;
}

void VirtualAudioDevice::set_listener_at_rest() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("set_listener_at_rest");
}

void VirtualAudioDevice::set_distance_model_linear_clamped() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("set_distance_model_linear_clamped");
}

AudioHandle VirtualAudioDevice::gen_source() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("gen_source");
    // Sources and buffers draw from the one counter, so a source and a buffer never get the same
    // handle.
    const AudioHandle h = next_handle_++;
    sources_[h] = Source{};
    return h;
}

void VirtualAudioDevice::gen_buffers(int count, AudioHandle* out) {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("gen_buffers");
    for (int i = 0; i < count; ++i) {
        out[i] = next_handle_++;
        buffers_[out[i]] = {};
    }
}

void VirtualAudioDevice::finish_one(Source& s) {
    // queue[processed] is the oldest buffer not yet played. Unqueueing pops from the front and
    // lowers processed by the same amount, so this index keeps pointing at the next buffer to
    // play.
    const auto& samples = buffers_[s.queue[s.processed]];
    played_.insert(played_.end(), samples.begin(), samples.end());
    ++s.processed;
    if (s.processed == static_cast<int>(s.queue.size())) s.playing = false;
}

void VirtualAudioDevice::advance(Source& s) {
    if (!clock_driven || !s.playing) return;
    // 441/10 is 44.1 frames per millisecond, which is 44 100 Hz whatever rate buffer_data was
    // given. For example, 100 ms after play, 4410 frames are due.
    const int64_t frames_due = (platform().clock_ms() - s.start_ms) * 441 / 10;
    while (s.playing) {
        // Samples are interleaved stereo, so a frame is two samples. A buffer counts as finished
        // only once all of its frames are due: a 4410-frame buffer finishes at 100 ms, not before.
        // The loop needs no bounds check because finish_one clears playing when the queue runs
        // out.
        const int64_t frames = static_cast<int64_t>(buffers_[s.queue[s.processed]].size() / 2);
        if (s.frames_played + frames > frames_due) break;
        s.frames_played += frames;
        finish_one(s);
    }
}

int VirtualAudioDevice::processed_count(AudioHandle source) {
    std::lock_guard<std::mutex> hold(lock_);
    // Through operator[], an unknown source handle gets an empty, stopped Source.
    Source& s = sources_[source];
    advance(s);
    return s.processed;
}

void VirtualAudioDevice::unqueue_buffers(AudioHandle source, int count, AudioHandle* out) {
    std::lock_guard<std::mutex> hold(lock_);
    Source& s = sources_[source];
    // Stops at the processed count, so asking for more than processed leaves the rest of out
    // unwritten.
    for (int i = 0; i < count && s.processed > 0; ++i) {
        out[i] = s.queue.front();
        s.queue.pop_front();
        --s.processed;
    }
}

void VirtualAudioDevice::buffer_data(AudioHandle buffer, const void* data, int bytes, int rate) {
    std::lock_guard<std::mutex> hold(lock_);
    (void)rate;
    // An odd final byte is dropped. The rate is not stored.
    std::vector<int16_t> samples(bytes / 2);
    std::memcpy(samples.data(), data, samples.size() * 2);
    buffers_[buffer] = std::move(samples);
}

void VirtualAudioDevice::queue_buffer(AudioHandle source, AudioHandle buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    sources_[source].queue.push_back(buffer);
    // Keeps a copy of the samples as they were when queued, so a later buffer_data on the same
    // handle does not change this record.
    queued_.push_back(buffers_[buffer]);
}

bool VirtualAudioDevice::source_playing(AudioHandle source) {
    std::lock_guard<std::mutex> hold(lock_);
    Source& s = sources_[source];
    advance(s);
    return s.playing;
}

void VirtualAudioDevice::play(AudioHandle source) {
    std::lock_guard<std::mutex> hold(lock_);
    Source& s = sources_[source];
    ++play_count_;
    // A stopped source resumes with the first buffer it has not played.
    if (s.playing || s.processed == static_cast<int>(s.queue.size())) return;
    s.playing = true;
    s.start_ms = platform().clock_ms();
    s.frames_played = 0;
}

void VirtualAudioDevice::close_device() {
    std::lock_guard<std::mutex> hold(lock_);
    calls_.push_back("close_device");
    closed_ = true;
}

void VirtualAudioDevice::finish_buffers(AudioHandle source, int n) {
    std::lock_guard<std::mutex> hold(lock_);
    Source& s = sources_[source];
    // Finishes up to n buffers without regard to the clock, stopping at the end of the queue.
    for (int i = 0; i < n && s.processed < static_cast<int>(s.queue.size()); ++i)
        finish_one(s);
}

std::vector<std::string> VirtualAudioDevice::calls() const {
    std::lock_guard<std::mutex> hold(lock_);
    return calls_;
}

std::vector<std::vector<int16_t>> VirtualAudioDevice::queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queued_;
}

std::vector<int16_t> VirtualAudioDevice::played() const {
    std::lock_guard<std::mutex> hold(lock_);
    return played_;
}

int VirtualAudioDevice::queued_count(AudioHandle source) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = sources_.find(source);
    // Uses find, so asking about an unknown source creates nothing.
    return it == sources_.end() ? 0 : static_cast<int>(it->second.queue.size());
}

int VirtualAudioDevice::play_count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return play_count_;
}

bool VirtualAudioDevice::closed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return closed_;
}
