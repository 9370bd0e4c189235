/*
 * Renders a Voice sample by sample: the oscillator, with an optional detuned twin, is shaped by
 * envelope, tremolo and gain, and the filters then run over the finished clip. The length is fixed
 * first, because an open-ended slide and the duty sweep are measured against it. PitchOffset works
 * from absolute time, so it keeps no state between calls.
 */
#include "engine/synth/Voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/synth/Filter.h"

namespace engine::synth {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr int kPitchStep = 8; // samples between pitch updates: far finer than the ear can follow

// Semitones away from the voice's base pitch at `t` seconds.
float PitchOffset(const Voice& v, float t, float length) {
    float semis = 0;
    if (v.slideSemitones != 0 && t > v.slideDelay) {
        // The floor keeps the divisor above zero when the delay reaches the end of the sound.
        const float span = v.slideTime > 0 ? v.slideTime : std::max(length - v.slideDelay, 1e-4f);
        semis += v.slideSemitones * std::min((t - v.slideDelay) / span, 1.0f);
    }
    if (!v.arpeggio.empty() && v.arpStep > 0) {
        const size_t step = static_cast<size_t>(t / v.arpStep);
        const size_t count = v.arpeggio.size();
        // With offsets 0, 4, 7 and steps of 0.05 s, t = 0.17 is step 3: looping wraps to offset 0,
        // holding stays on 7.
        semis += static_cast<float>(v.arpeggio[v.arpLoop ? step % count : std::min(step, count - 1)]);
    }
    if (v.vibratoCents != 0 && v.vibratoHz > 0 && t > v.vibratoDelay) {
        // Both the depth and the sine start from 0 at the delay, so the pitch does not jump there.
        const float fade = v.vibratoDelay > 0 ? std::min((t - v.vibratoDelay) / v.vibratoDelay, 1.0f) : 1.0f;
        semis += fade * v.vibratoCents * 0.01f * std::sin(kTwoPi * v.vibratoHz * (t - v.vibratoDelay));
    }
    return semis;
}

} // namespace

Pcm Render(const Voice& v, int sampleRate) {
    Pcm pcm;
    pcm.sampleRate = sampleRate;
    const float length = v.env.Length(v.gate);
    const int n = SamplesFor(length, sampleRate);
    if (n <= 0) return pcm;
    pcm.samples.resize(static_cast<size_t>(n));

    Oscillator main(v.wave, sampleRate, v.seed);
    // A different seed keeps a noise twin from repeating the main oscillator's levels.
    Oscillator twin(v.wave, sampleRate, v.seed ^ 0x5DEECE66Dull);
    main.duty = twin.duty = v.duty;
    const float twinRatio = SemitoneRatio(v.detuneCents * 0.01f);
    const bool hasTwin = v.detuneCents != 0;
    const bool moves = v.slideSemitones != 0 || !v.arpeggio.empty() || v.vibratoCents != 0;
    const float invRate = 1.0f / static_cast<float>(sampleRate);
    const float dutyEnd = v.dutyEnd >= 0 ? v.dutyEnd : v.duty;

    float hz = v.hz;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) * invRate;
        if (moves && i % kPitchStep == 0) hz = v.hz * std::exp2(PitchOffset(v, t, length) / 12.0f);
        if (dutyEnd != v.duty)
            main.duty = twin.duty = v.duty + (dutyEnd - v.duty) * static_cast<float>(i) / static_cast<float>(n);
        float value = main.Next(hz);
        if (hasTwin) value = 0.5f * (value + twin.Next(hz * twinRatio));
        float level = v.env.Level(t, v.gate);
        if (v.tremoloDepth > 0 && v.tremoloHz > 0) {
            // At depth 0.4 the factor goes from 1 at t = 0 to 0.6 half a period later.
            level *= 1.0f - v.tremoloDepth * (0.5f - 0.5f * std::cos(kTwoPi * v.tremoloHz * t));
        }
        pcm.samples[static_cast<size_t>(i)] = value * level * v.gain;
    }
    if (v.lowPassHz > 0) {
        ApplyFilter(pcm, FilterKind::LowPass, v.lowPassHz, v.lowPassEndHz > 0 ? v.lowPassEndHz : v.lowPassHz,
                    v.resonance);
    }
    if (v.highPassHz > 0) ApplyFilter(pcm, FilterKind::HighPass, v.highPassHz, v.highPassHz, v.resonance);
    return pcm;
}

} // namespace engine::synth
