// Oscillators: the raw voices of the synthesiser. Each one is a phase accumulator advanced one
// sample at a time at whatever frequency the caller asks for that sample, so slides and vibrato
// are just a changing argument. Square and saw are band-limited at their edges (a polynomial
// correction over one sample either side), which keeps high notes from turning into a fizz of
// aliases; every waveform stays within [-1, 1] and the square is free of DC at any duty.
//
// Noise is sample-and-hold: a new random level every 1/hz seconds, so its "pitch" sets how bright
// it is, as on old sound chips. The levels come from a seeded generator, so a sound renders the
// same on every run and every platform.
#pragma once

#include <cstdint>

namespace engine::synth {

enum class Waveform {
    Square,   // pulse with a duty cycle
    Triangle, // soft, flute-like
    Saw,      // bright, buzzy
    Sine,     // pure tone
    Noise,    // sample-and-hold random levels
};

// Frequency in hertz of a MIDI note number (69 = A4 = 440 Hz); fractions give cents.
float MidiToHz(float midi);

// Frequency ratio of a step of `semitones` (12 = an octave up).
float SemitoneRatio(float semitones);

// Deterministic random numbers for noise (xorshift64*, seeded through splitmix64).
class NoiseGenerator {
public:
    explicit NoiseGenerator(uint64_t seed = 1);
    uint32_t NextBits();
    float Next(); // uniform in [-1, 1)

private:
    uint64_t _state;
};

class Oscillator {
public:
    explicit Oscillator(Waveform wave, int sampleRate, uint64_t seed = 1);

    float duty = 0.5f; // share of each period the square spends high, kept within [0.01, 0.99]

    // The value at the current phase, then advances by one sample at `hz`.
    float Next(float hz);

    // Phase in periods, [0, 1); 0 is where sine, triangle and saw cross zero going up.
    void SetPhase(float phase);
    float Phase() const { return _phase; }

private:
    Waveform _wave;
    float _invRate;   // seconds per sample
    float _phase = 0; // periods
    float _held = 0;  // current noise level
    NoiseGenerator _noise;
};

} // namespace engine::synth
