/*
 * Counts every queued buffer as played at once, for any source: queue_buffer appends it,
 * processed_count reports how many wait, and unqueue_buffers returns them oldest first. All
 * handles come from one counter starting at 1.
 */
#include "sound/silent_audio.h"

AudioHandle SilentAudio::gen_source() {
    return next_.fetch_add(1);
}

void SilentAudio::gen_buffers(int count, AudioHandle* out) {
    for (int i = 0; i < count; ++i)
        out[i] = next_.fetch_add(1);
}

int SilentAudio::processed_count(AudioHandle) {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(played_.size());
}

void SilentAudio::unqueue_buffers(AudioHandle, int count, AudioHandle* out) {
    std::lock_guard<std::mutex> hold(lock_);
    for (int i = 0; i < count; ++i) {
        // Asking for more than wait yields 0 for the rest.
        out[i] = played_.empty() ? 0 : played_.front();
        if (!played_.empty()) played_.erase(played_.begin());
    }
}

void SilentAudio::queue_buffer(AudioHandle, AudioHandle buffer) {
    std::lock_guard<std::mutex> hold(lock_);
    played_.push_back(buffer);
}
