// Filters pass what they should and cut what they should.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/synth/Filter.h"

using engine::synth::ApplyFilter;
using engine::synth::FilterKind;
using engine::synth::OnePole;
using engine::synth::Pcm;

namespace {

// Sends sine tones of amplitude 1 through the filters and takes the peak of the output as the gain
// at that frequency, with no division needed. The tone lasts half a second at the default Pcm
// rate, and the peak is read from the later half only, so the filter's start-up does not count.
// The biquad tests filter a whole clip in place, while the one-pole test feeds a filter object
// sample by sample and relies on the state it carries between calls.
Pcm Sine(float hz) {
    Pcm pcm;
    pcm.samples.resize(pcm.sampleRate / 2);
    for (size_t i = 0; i < pcm.samples.size(); ++i) {
        pcm.samples[i] = std::sin(2 * std::numbers::pi_v<float> * hz * static_cast<float>(i) / pcm.sampleRate);
    }
    return pcm;
}

// Peak over the second half, once the filter has settled.
float SettledPeak(const Pcm& pcm) {
    float peak = 0;
    for (size_t i = pcm.samples.size() / 2; i < pcm.samples.size(); ++i)
        peak = std::max(peak, std::abs(pcm.samples[i]));
    return peak;
}

} // namespace

TEST(Filter, BiquadsKeepTheirBandAndCutTheRest) {
    struct Case {
        FilterKind kind;
        float cutoff;
        float hz;
        float minGain, maxGain;
    };
    // Three octaves past the cutoff a second-order filter is down to about 1/64, or 0.016, which
    // fits under 0.03. A band-pass falls half as steeply on each side, hence the looser 0.2.
    const Case cases[] = {
        {FilterKind::LowPass, 1000, 100, 0.95f, 1.05f},   {FilterKind::LowPass, 1000, 8000, 0.0f, 0.03f},
        {FilterKind::HighPass, 1000, 8000, 0.95f, 1.05f}, {FilterKind::HighPass, 1000, 100, 0.0f, 0.03f},
        {FilterKind::BandPass, 1000, 1000, 0.95f, 1.05f}, {FilterKind::BandPass, 1000, 8000, 0.0f, 0.2f},
    };
    for (const Case& c : cases) {
        Pcm pcm = Sine(c.hz);
        // The same cutoff at the start and the end keeps the filter fixed, where the sweep test
        // passes two different ones.
        ApplyFilter(pcm, c.kind, c.cutoff, c.cutoff);
        const float gain = SettledPeak(pcm);
        EXPECT_GE(gain, c.minGain) << static_cast<int>(c.kind) << " at " << c.hz << " Hz";
        EXPECT_LE(gain, c.maxGain) << static_cast<int>(c.kind) << " at " << c.hz << " Hz";
    }
}

TEST(Filter, SweptLowPassOpensUp) {
    // A 4 kHz tone through a low-pass opening from 200 Hz to 20 kHz: quiet first, loud last.
    Pcm pcm = Sine(4000);
    ApplyFilter(pcm, FilterKind::LowPass, 200, 20000);
    float early = 0, late = 0;
    const size_t n = pcm.samples.size();
    // Listens from 0.05 s to 0.1 s, skipping the first tenth so the filter's start-up is not
    // measured. The late window is the last 0.05 s.
    for (size_t i = n / 10; i < n / 5; ++i) early = std::max(early, std::abs(pcm.samples[i]));
    for (size_t i = n - n / 10; i < n; ++i) late = std::max(late, std::abs(pcm.samples[i]));
    EXPECT_LT(early, 0.1f);
    EXPECT_GT(late, 0.9f);
}

TEST(Filter, OnePoleSlopesGently) {
    // 6 dB per octave: a tone 6 octaves above a 50 Hz cutoff drops to about 1/60.
    struct Case {
        bool low;
        float hz;
        float minGain, maxGain;
    };
    for (const Case c : {Case{true, 5, 0.95f, 1.0f}, Case{true, 3000, 0.0f, 0.03f}, Case{false, 3000, 0.95f, 1.05f},
                         Case{false, 5, 0.0f, 0.2f}}) {
        // A new filter for each case, so no state is left over from the tone before.
        OnePole pole;
        // The tone is made at the Pcm default rate, so cutoff and tone line up only while that is
        // 44100 as well.
        pole.SetCutoff(50, 44100);
        Pcm pcm = Sine(c.hz);
        // Four seconds hold 20 periods of 5 Hz, ten of them in the half that is measured.
        pcm.samples.resize(pcm.samples.size() * 8, 0.0f); // room for several periods of 5 Hz
        for (size_t i = 0; i < pcm.samples.size(); ++i) {
            // The tone is computed again for the whole length, because the resize filled the added
            // part with zeros.
            const float x = std::sin(2 * std::numbers::pi_v<float> * c.hz * static_cast<float>(i) / pcm.sampleRate);
            pcm.samples[i] = c.low ? pole.LowPass(x) : pole.HighPass(x);
        }
        const float gain = SettledPeak(pcm);
        EXPECT_GE(gain, c.minGain) << (c.low ? "low" : "high") << " at " << c.hz << " Hz";
        EXPECT_LE(gain, c.maxGain) << (c.low ? "low" : "high") << " at " << c.hz << " Hz";
    }
}
