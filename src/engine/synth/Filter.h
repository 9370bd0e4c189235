// Filters that take the edge off raw waveforms and shape noise. The one-pole is a gentle
// 6 dB per octave slope, cheap enough for a feedback path; the biquad (the usual second-order
// low, high and band pass) is 12 dB per octave with a resonance, and is what gives a noise burst
// its colour. Cutoffs are kept within (10 Hz, 0.45 * sample rate) so that any recipe stays stable.
#pragma once

#include "engine/synth/Pcm.h"

namespace engine::synth {

enum class FilterKind {
    LowPass,  // keeps what lies below the cutoff
    HighPass, // keeps what lies above the cutoff
    BandPass, // keeps a band around the cutoff, narrower as q grows
};

inline constexpr float kButterworthQ = 0.7071f; // flat pass band, no resonant bump

class OnePole {
public:
    void SetCutoff(float hz, int sampleRate);
    float LowPass(float x);  // advances the filter
    float HighPass(float x); // advances the filter; the complement of LowPass
    void Reset() { _z = 0; }

private:
    float _a = 1; // share of the new input taken each sample
    float _z = 0; // last low-passed output
};

class Biquad {
public:
    void Set(FilterKind kind, float cutoffHz, float q, int sampleRate);
    float Process(float x);
    void Reset() { _z1 = _z2 = 0; }

private:
    float _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0; // normalised coefficients
    float _z1 = 0, _z2 = 0;                            // transposed direct form II state
};

// Filters a whole clip in place with a biquad whose cutoff glides exponentially from `fromHz`
// at the first sample to `toHz` at the last (pass the same value twice for a fixed cutoff).
void ApplyFilter(Pcm& pcm, FilterKind kind, float fromHz, float toHz, float q = kButterworthQ);

} // namespace engine::synth
