// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what OpenAL Soft's wave-file backend recorded: the file, the runs of one tone
// in it, and the samples a tone leaves in the stream. Shared by the sound and end-to-end tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Recording {
    int channels = 0, rate = 0, bits = 0;
    std::vector<int16_t> samples; // interleaved
    // The RIFF and data sizes match the file: the backend closed it, so the device was closed.
    bool complete = false;
};

// Reads a RIFF/WAVE file of 16-bit samples. A data chunk whose size was never written (the
// device still open, or the process killed) is taken to run to the end of the file. False when
// the file is no wave file or has no data chunk.
bool read_wave(const std::string& path, Recording& out);

// A run of one tone, found by its rising zero crossings; positions in frames.
struct ToneSegment {
    double start = 0, end = 0;
    int periods = 0;
    double frequency(double rate = 44100) const { return periods * rate / (end - start); }
};

// Splits a channel into runs at the points where the period between rising zero crossings
// changes by 3 % or more. Silence has no crossings and belongs to no run.
std::vector<ToneSegment> tone_segments(const std::vector<int16_t>& channel);

// The samples of one channel that the tone statement queues for frequency and ticks of 1/18.2 s:
// the generated tone, trimmed at its last rise, scaled as the stream stores it.
std::vector<int16_t> queued_tone(double frequency, double ticks);
