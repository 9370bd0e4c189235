#include "engine/synth/Oscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::synth {

namespace {

// Correction for a unit step at phase 0, spread over one sample either side (`dt` is the phase
// advanced per sample). Subtracting it from a naive edge removes most of the aliasing.
float PolyBlep(float t, float dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0f;
    }
    if (t > 1.0f - dt) {
        t = (t - 1.0f) / dt;
        return t * t + t + t + 1.0f;
    }
    return 0.0f;
}

float Wrap(float phase) { return phase - std::floor(phase); }

// Wrap for a phase known to lie in [0, 2), which is all the hot path ever sees.
float WrapOnce(float phase) { return phase >= 1.0f ? phase - 1.0f : phase; }

} // namespace

float MidiToHz(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

float SemitoneRatio(float semitones) { return std::exp2(semitones / 12.0f); }

NoiseGenerator::NoiseGenerator(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    _state = z ? z : 0x2545F4914F6CDD1Dull; // xorshift must never hold zero
}

uint32_t NoiseGenerator::NextBits() {
    _state ^= _state >> 12;
    _state ^= _state << 25;
    _state ^= _state >> 27;
    return static_cast<uint32_t>((_state * 0x2545F4914F6CDD1Dull) >> 32);
}

float NoiseGenerator::Next() {
    // 24 bits are exactly representable in a float.
    return static_cast<float>(NextBits() >> 8) * (2.0f / 16777216.0f) - 1.0f;
}

Oscillator::Oscillator(Waveform wave, int sampleRate, uint64_t seed)
    : _wave(wave),
      _invRate(1.0f / static_cast<float>(std::max(sampleRate, 1))),
      _noise(seed) {
    _held = _noise.Next();
}

void Oscillator::SetPhase(float phase) { _phase = Wrap(phase); }

float Oscillator::Next(float hz) {
    const float dt = std::clamp(std::fabs(hz) * _invRate, 0.0f, 0.5f);
    const float t = _phase;
    float value = 0;
    switch (_wave) {
    case Waveform::Sine: value = std::sin(2.0f * std::numbers::pi_v<float> * t); break;
    case Waveform::Triangle: value = t < 0.25f ? 4.0f * t : (t < 0.75f ? 2.0f - 4.0f * t : 4.0f * t - 4.0f); break;
    case Waveform::Saw: {
        // Shifted half a period so that it starts at zero like the others.
        const float s = WrapOnce(t + 0.5f);
        value = 2.0f * s - 1.0f - PolyBlep(s, dt);
        break;
    }
    case Waveform::Square: {
        const float d = std::clamp(duty, 0.01f, 0.99f);
        float naive = t < d ? 1.0f : -1.0f;
        naive += PolyBlep(t, dt) - PolyBlep(WrapOnce(t + 1.0f - d), dt);
        // Remove the DC of an uneven duty, then scale the taller side back to 1.
        value = (naive - (2.0f * d - 1.0f)) / (2.0f * std::max(d, 1.0f - d));
        break;
    }
    case Waveform::Noise: value = _held; break;
    }
    float next = t + std::fabs(hz) * _invRate;
    if (next >= 1.0f) {
        next = Wrap(next);
        if (_wave == Waveform::Noise) _held = _noise.Next();
    }
    _phase = next;
    return value;
}

} // namespace engine::synth
