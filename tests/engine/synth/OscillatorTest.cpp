// Oscillators: the right pitch, the promised range and no DC, and noise that repeats for a seed.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/synth/Oscillator.h"

using engine::synth::MidiToHz;
using engine::synth::NoiseGenerator;
using engine::synth::Oscillator;
using engine::synth::Waveform;

namespace {

// Renders oscillators at a fixed rate and judges the plain sample lists by their sign changes,
// extremes, mean and level changes. One second is exactly this many samples, so a count over a
// full second reads directly as a frequency. The noise tests use shorter runs, comparing them
// sample for sample or counting how often the level moves.
constexpr int kRate = 44100;

// Takes the oscillator by value, so the caller's copy does not advance and a run starts from the
// state that was passed in.
std::vector<float> Play(Oscillator osc, float hz, int count) {
    std::vector<float> out(static_cast<size_t>(count));
    for (float& s : out) s = osc.Next(hz);
    return out;
}

int ZeroCrossings(const std::vector<float>& s) {
    int crossings = 0;
    // Zero counts as positive, so a sample landing exactly on zero is not counted twice: -1, 0, 1
    // is one crossing.
    for (size_t i = 1; i < s.size(); ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings;
}

} // namespace

TEST(Oscillator, SineCrossesZeroTwicePerPeriod) {
    for (float hz : {55.0f, 440.0f, 1000.0f, 5000.0f}) {
        const auto one = Play(Oscillator(Waveform::Sine, kRate), hz, kRate);
        EXPECT_NEAR(ZeroCrossings(one), 2 * hz, 2) << hz << " Hz";
    }
}

TEST(Oscillator, EveryWaveformStaysInRangeWithoutDc) {
    struct Case {
        Waveform wave;
        float duty;
        float hz; // a whole number of periods in the second rendered
    };
    // At 441 Hz a period is exactly 100 samples, so the sum covers whole periods and a mean away
    // from zero is real DC. Noise runs at the sample rate to get a new level for every sample.
    for (const Case c :
         {Case{Waveform::Sine, 0.5f, 441}, Case{Waveform::Triangle, 0.5f, 441}, Case{Waveform::Saw, 0.5f, 441},
          Case{Waveform::Square, 0.5f, 441}, Case{Waveform::Square, 0.125f, 441}, Case{Waveform::Noise, 0.5f, kRate}}) {
        Oscillator osc(c.wave, kRate, 7);
        // A plain square between -1 and 1 with duty 0.125 would average -0.75, so this case passes
        // only if the offset is taken out.
        osc.duty = c.duty;
        const auto s = Play(osc, c.hz, kRate);
        double sum = 0;
        float lo = 0, hi = 0;
        for (float v : s) {
            sum += v;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const auto label = ::testing::Message() << "wave " << static_cast<int>(c.wave) << " duty " << c.duty;
        EXPECT_GE(lo, -1.0f) << label;
        EXPECT_LE(hi, 1.0f) << label;
        EXPECT_GT(hi - lo, 1.0f) << label; // it does swing
        EXPECT_NEAR(sum / kRate, 0.0, 0.02) << label;
    }
}

TEST(Oscillator, NoiseRepeatsForASeedAndDiffersAcrossSeeds) {
    const auto a = Play(Oscillator(Waveform::Noise, kRate, 42), kRate, 1000);
    const auto b = Play(Oscillator(Waveform::Noise, kRate, 42), kRate, 1000);
    const auto c = Play(Oscillator(Waveform::Noise, kRate, 43), kRate, 1000);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);

    NoiseGenerator gen(0); // a zero seed must not stall the generator
    // Both start at the opposite end, so the first value drawn replaces them. A stalled generator
    // would leave them equal and fail below.
    float lo = 1, hi = -1;
    for (int i = 0; i < 10000; ++i) {
        const float v = gen.Next();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_LT(hi, 1.0f);
}

TEST(Oscillator, LowerNoisePitchHoldsLevelsLonger) {
    // At 1 kHz a new level comes every 44.1 samples, so at most about 23 changes in 1000 samples.
    const auto s = Play(Oscillator(Waveform::Noise, kRate, 9), 1000, 1000);
    // 1000 / 44.1 is 22.7, so 22 or 23 level changes fit depending on the phase. The lower bound
    // of 21 allows for two equal levels in a row, which do not show as a change.
    int changes = 0;
    for (size_t i = 1; i < s.size(); ++i) changes += s[i] != s[i - 1];
    EXPECT_LE(changes, 23);
    EXPECT_GE(changes, 21);
}

TEST(Oscillator, MidiNumbersMapToConcertPitch) {
    EXPECT_FLOAT_EQ(MidiToHz(69), 440.0f);
    EXPECT_FLOAT_EQ(MidiToHz(81), 880.0f);
    // Nine semitones below 69: 440 * 2^(-9/12) is 261.63.
    EXPECT_NEAR(MidiToHz(60), 261.63f, 0.01f);
}
