// SPDX-License-Identifier: GPL-3.0-or-later
// AudioDevice over waveOut. A source is one waveOut stream, opened at the rate of its first
// buffer; a buffer is one wave header with its own copy of the samples, which the system reads
// until it marks the header done. The stream is paused whenever the source is not playing, so a
// buffer queued on it waits for play() as it does on an OpenAL source, and a source that has
// played out all it was given is stopped until play() again. Nothing is called back: the host
// cycle asks for played buffers as often as it asks OpenAL. Failures are not reported; the sound
// is then simply not heard.
#include "waveout/waveout_device.h"

#include <windows.h>

#include <mmsystem.h>

#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace {

WAVEFORMATEX stereo16(int rate) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = static_cast<DWORD>(rate);
    f.wBitsPerSample = 16;
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// The rate a device is asked about before any buffer says its own.
constexpr int probe_rate = 44100;

class WaveOutDevice : public AudioDevice {
  public:
    bool open_default_device() override {
        if (waveOutGetNumDevs() == 0) return false;
        WAVEFORMATEX f = stereo16(probe_rate);
        return waveOutOpen(nullptr, WAVE_MAPPER, &f, 0, 0, WAVE_FORMAT_QUERY) == MMSYSERR_NOERROR;
    }

    // waveOut has no context and no listener: each source is a stream of its own.
    bool create_context() override { return true; }
    void set_listener_at_rest() override {}
    void set_distance_model_linear_clamped() override {}

    AudioHandle gen_source() override {
        std::lock_guard<std::mutex> hold(lock_);
        const AudioHandle id = next_++;
        sources_[id];
        return id;
    }

    void gen_buffers(int count, AudioHandle* out) override {
        std::lock_guard<std::mutex> hold(lock_);
        for (int i = 0; i < count; ++i) {
            out[i] = next_++;
            buffers_[out[i]];
        }
    }

    int processed_count(AudioHandle source) override {
        std::lock_guard<std::mutex> hold(lock_);
        Source* s = find(sources_, source);
        if (!s) return 0;
        int done = 0;
        // The system finishes headers in the order they were written.
        for (AudioHandle b : s->queued) {
            if (!is_done(buffers_[b])) break;
            ++done;
        }
        return done;
    }

    void unqueue_buffers(AudioHandle source, int count, AudioHandle* out) override {
        std::lock_guard<std::mutex> hold(lock_);
        Source* s = find(sources_, source);
        for (int i = 0; s && i < count && !s->queued.empty(); ++i) {
            Buffer& b = buffers_[s->queued.front()];
            if (!is_done(b)) break;
            waveOutUnprepareHeader(s->out, &b.header, sizeof b.header);
            b.prepared = false;
            out[i] = s->queued.front();
            s->queued.pop_front();
        }
    }

    void buffer_data(AudioHandle buffer, const void* data, int bytes, int rate) override {
        std::lock_guard<std::mutex> hold(lock_);
        Buffer* b = find(buffers_, buffer);
        if (!b || b->prepared || bytes < 0) return;
        const auto* p = static_cast<const char*>(data);
        b->samples.assign(p, p + bytes);
        b->rate = rate;
    }

    void queue_buffer(AudioHandle source, AudioHandle buffer) override {
        std::lock_guard<std::mutex> hold(lock_);
        Source* s = find(sources_, source);
        Buffer* b = find(buffers_, buffer);
        if (!s || !b || b->prepared || b->samples.empty()) return;
        if (!open_at(*s, b->rate)) return;
        // A source that is not playing keeps what it is given until play().
        if (!playing(*s)) {
            waveOutPause(s->out);
            s->started = false;
        }
        b->header = WAVEHDR{};
        b->header.lpData = b->samples.data();
        b->header.dwBufferLength = static_cast<DWORD>(b->samples.size());
        if (waveOutPrepareHeader(s->out, &b->header, sizeof b->header) != MMSYSERR_NOERROR) return;
        b->prepared = true;
        if (waveOutWrite(s->out, &b->header, sizeof b->header) != MMSYSERR_NOERROR) {
            waveOutUnprepareHeader(s->out, &b->header, sizeof b->header);
            b->prepared = false;
            return;
        }
        s->queued.push_back(buffer);
    }

    bool source_playing(AudioHandle source) override {
        std::lock_guard<std::mutex> hold(lock_);
        Source* s = find(sources_, source);
        return s && playing(*s);
    }

    void play(AudioHandle source) override {
        std::lock_guard<std::mutex> hold(lock_);
        Source* s = find(sources_, source);
        if (!s || !s->out || s->queued.empty()) return;
        waveOutRestart(s->out);
        s->started = true;
    }

    void close_device() override {
        std::lock_guard<std::mutex> hold(lock_);
        for (auto& [id, s] : sources_)
            close_source(s);
        sources_.clear();
        buffers_.clear();
    }

    ~WaveOutDevice() override { close_device(); }

  private:
    struct Buffer {
        WAVEHDR header{};
        std::vector<char> samples;
        int rate = probe_rate;
        bool prepared = false; // written to the source and not yet taken back
    };
    struct Source {
        HWAVEOUT out = nullptr;
        int rate = 0;
        bool started = false;
        std::deque<AudioHandle> queued; // written, oldest first
    };

    template <class T> static T* find(std::map<AudioHandle, T>& in, AudioHandle id) {
        const auto it = in.find(id);
        return it == in.end() ? nullptr : &it->second;
    }

    // The system sets the flag from a thread of its own.
    static bool is_done(const Buffer& b) {
        return b.prepared && (static_cast<const volatile DWORD&>(b.header.dwFlags) & WHDR_DONE);
    }

    bool playing(Source& s) {
        if (!s.started) return false;
        for (AudioHandle b : s.queued)
            if (!is_done(buffers_[b])) return true;
        s.started = false; // played out: stopped, as an OpenAL source is
        return false;
    }

    // The source's stream at this rate; one at another rate is opened anew once it has played
    // out what it holds.
    bool open_at(Source& s, int rate) {
        if (s.out && s.rate == rate) return true;
        if (s.out) {
            if (!s.queued.empty()) return false;
            close_source(s);
        }
        WAVEFORMATEX f = stereo16(rate);
        if (waveOutOpen(&s.out, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
            s.out = nullptr;
            return false;
        }
        waveOutPause(s.out);
        s.rate = rate;
        s.started = false;
        return true;
    }

    void close_source(Source& s) {
        if (!s.out) return;
        waveOutReset(s.out); // every header comes back done
        for (AudioHandle id : s.queued) {
            Buffer& b = buffers_[id];
            waveOutUnprepareHeader(s.out, &b.header, sizeof b.header);
            b.prepared = false;
        }
        s.queued.clear();
        waveOutClose(s.out);
        s.out = nullptr;
    }

    std::mutex lock_;
    AudioHandle next_ = 1;
    // std::map keeps each element where it is: the system holds the headers' addresses.
    std::map<AudioHandle, Source> sources_;
    std::map<AudioHandle, Buffer> buffers_;
};

WaveOutDevice the_device;

} // namespace

AudioDevice& waveout_device() {
    return the_device;
}
