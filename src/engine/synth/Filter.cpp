/*
 * Filters samples recursively, so they must be fed in order: each output depends on state left by
 * earlier ones. Setting a cutoff replaces the coefficients but keeps that state, which lets
 * ApplyFilter move the cutoff of one biquad in the middle of a clip.
 */
#include "engine/synth/Filter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

float ClampCutoff(float hz, int sampleRate) {
    return std::clamp(hz, 10.0f, 0.45f * static_cast<float>(std::max(sampleRate, 1)));
}

constexpr int kSweepStep = 32; // samples between coefficient updates of a sweeping filter

} // namespace

void OnePole::SetCutoff(float hz, int sampleRate) {
    const float w = 2.0f * std::numbers::pi_v<float> * ClampCutoff(hz, sampleRate) / static_cast<float>(sampleRate);
    _a = 1.0f - std::exp(-w);
}

float OnePole::LowPass(float x) {
    _z += _a * (x - _z);
    return _z;
}

// LowPass moves the shared state on, so calling both methods for one sample would advance the
// filter twice.
float OnePole::HighPass(float x) { return x - LowPass(x); }

void Biquad::Set(FilterKind kind, float cutoffHz, float q, int sampleRate) {
    const float w =
        2.0f * std::numbers::pi_v<float> * ClampCutoff(cutoffHz, sampleRate) / static_cast<float>(sampleRate);
    const float cw = std::cos(w);
    // The floor on q avoids a division by zero and keeps alpha finite.
    const float alpha = std::sin(w) / (2.0f * std::max(q, 0.1f));
    float b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
    case FilterKind::LowPass:
        b0 = b2 = (1.0f - cw) * 0.5f;
        b1 = 1.0f - cw;
        break;
    case FilterKind::HighPass:
        b0 = b2 = (1.0f + cw) * 0.5f;
        b1 = -(1.0f + cw);
        break;
    case FilterKind::BandPass: // peak gain of 1 at the centre
        b0 = alpha;
        b1 = 0;
        b2 = -alpha;
        break;
    }
    const float a0 = 1.0f + alpha;
    _b0 = b0 / a0;
    _b1 = b1 / a0;
    _b2 = b2 / a0;
    _a1 = -2.0f * cw / a0;
    _a2 = (1.0f - alpha) / a0;
}

float Biquad::Process(float x) {
    const float y = _b0 * x + _z1;
    // This needs the previous `_z2`, so it must run before the next line replaces it.
    _z1 = _b1 * x - _a1 * y + _z2;
    _z2 = _b2 * x - _a2 * y;
    return y;
}

void ApplyFilter(Pcm& pcm, FilterKind kind, float fromHz, float toHz, float q) {
    const size_t n = pcm.samples.size();
    if (n == 0) return;
    Biquad filter;
    // A glide needs the logarithm of the ratio, so if either end is not positive the cutoff stays
    // at `fromHz`.
    const bool sweeps = fromHz != toHz && fromHz > 0 && toHz > 0;
    const float logRatio = sweeps ? std::log(toHz / fromHz) : 0.0f;
    for (size_t i = 0; i < n; ++i) {
        if (i % kSweepStep == 0 && (sweeps || i == 0)) {
            const float share = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            // Equal times give equal ratios: a sweep from 200 to 800 Hz passes 400 Hz halfway, not
            // 500.
            filter.Set(kind, fromHz * std::exp(logRatio * share), q, pcm.sampleRate);
        }
        pcm.samples[i] = filter.Process(pcm.samples[i]);
    }
}

} // namespace engine::synth
