// A rendered sound: mono samples in [-1, 1] at a fixed rate. Everything in the synthesiser
// produces or edits one of these; the mixer backend turns it into whatever it plays.
#pragma once

#include <vector>

namespace engine::synth {

inline constexpr int kDefaultSampleRate = 44100; // samples per second

struct Pcm {
    int sampleRate = kDefaultSampleRate; // samples per second
    std::vector<float> samples;          // mono, nominally in [-1, 1]
};

// Length in seconds (0 for an empty clip or a bad rate).
float DurationSeconds(const Pcm& pcm);

// Largest absolute sample value.
float Peak(const Pcm& pcm);

// Root mean square of the samples (0 for an empty clip).
float Rms(const Pcm& pcm);

// Number of samples in `seconds` at `sampleRate`, rounded, never negative.
int SamplesFor(float seconds, int sampleRate);

} // namespace engine::synth
