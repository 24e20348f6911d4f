/*
 * Parses a RIFF/WAVE recording into a Recording, finds runs of steady period in a channel, and
 * rebuilds the one-channel samples a tone leaves in the stream. read_wave walks the chunks in file
 * order and stops at the data chunk, so channels and bits are set only if the fmt chunk comes
 * before it.
 */
#include "tests/e2e/wave_analysis.h"

#include "sound/sound.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

uint32_t le32(const uint8_t* p) {
    // The top byte is widened first so the shift by 24 stays unsigned.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

} // namespace

bool read_wave(const std::string& path, Recording& out) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    // The RIFF size counts what follows its 8-byte header, so a closed file has size + 8 equal to
    // its length.
    const bool riff_complete = le32(&bytes[4]) + 8ull == bytes.size();
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = le32(&bytes[at + 4]);
        const uint8_t* body = &bytes[at + 8];
        const size_t rest = bytes.size() - at - 8;
        if (std::memcmp(&bytes[at], "fmt ", 4) == 0) {
            if (rest < 16) return false;
            out.channels = le16(body + 2);
            out.rate = static_cast<int>(le32(body + 4));
            out.bits = le16(body + 14);
        } else if (std::memcmp(&bytes[at], "data", 4) == 0) {
            // A size of 0 or one past the end is taken as never written: 1000 bytes left and size
            // 0 give 500 samples.
            const bool sized = size != 0 && size <= rest;
            const size_t n = (sized ? size : rest) / 2;
            out.samples.resize(n);
            std::memcpy(out.samples.data(), body, n * 2);
            out.complete = riff_complete && size == rest;
            return out.channels != 0 && out.bits == 16;
        }
        // Chunks of odd size carry one pad byte.
        at += 8 + size + (size & 1);
    }
    return false;
}

std::vector<ToneSegment> tone_segments(const std::vector<int16_t>& x) {
    std::vector<double> rises;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i] > 0 && x[i - 1] <= 0) {
            // The crossing is interpolated: -100 then 300 puts it a quarter of the way past i - 1.
            rises.push_back(static_cast<double>(i - 1) +
                            static_cast<double>(-x[i - 1]) / (x[i] - x[i - 1]));
        }
    }
    std::vector<ToneSegment> out;
    for (size_t j = 0; j + 1 < rises.size(); ++j) {
        const double period = rises[j + 1] - rises[j];
        // Extends the run while this period is within 3 % of the run's mean period.
        if (!out.empty() && out.back().periods > 0 &&
            std::abs(period - (out.back().end - out.back().start) / out.back().periods) <
                0.03 * period) {
            out.back().end = rises[j + 1];
            ++out.back().periods;
        } else {
            out.push_back({rises[j], rises[j + 1], 1});
        }
    }
    return out;
}

std::vector<int16_t> queued_tone(double frequency, double ticks) {
    const ToneBuffer tone = snd_tone_generate(frequency, ticks / 18.2, 1.0);
    std::vector<int16_t> out;
    // Each frame is 4 bytes; the first sample of each pair is rescaled from 32768 to 32767 full
    // scale.
    for (int64_t i = 0; i < tone.bytes / 4; ++i) {
        out.push_back(static_cast<int16_t>(tone.samples[2 * i] / 32768.0 * 32767.0));
    }
    return out;
}
