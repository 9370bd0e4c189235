// Whole-clip edits: resampling, mixing, echo, fades and the limiter.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/synth/Effects.h"

using engine::synth::Pcm;

namespace {

// Builds small clips by hand, runs a whole-clip edit on each and compares the samples with values
// worked out in advance. Resample returns a new clip, so its input stays available for comparison.
// The other edits change the clip they are given, so those tests read the same object again
// afterwards. The ramp runs from 0 to just under 1, so a sample's value tells which input position
// it was read from.
Pcm Ramp(size_t count, int rate = 44100) {
    Pcm pcm{rate, std::vector<float>(count)};
    for (size_t i = 0; i < count; ++i) pcm.samples[i] = static_cast<float>(i) / static_cast<float>(count);
    return pcm;
}

} // namespace

TEST(Resample, PitchScalesLengthAndReadsBetweenSamples) {
    const Pcm in = Ramp(1000);
    struct Case {
        float pitch;
        size_t length;
    };
    // The length is the input's divided by the pitch, with the fraction dropped: 1000 / 3 gives
    // 333.
    for (const Case c : {Case{2.0f, 500}, Case{0.5f, 2000}, Case{1.0f, 1000}, Case{3.0f, 333}}) {
        const Pcm out = engine::synth::Resample(in, c.pitch);
        ASSERT_EQ(out.samples.size(), c.length) << "pitch " << c.pitch;
        EXPECT_EQ(out.sampleRate, in.sampleRate);
        // The input is a straight line, so linear interpolation lands exactly on it.
        for (size_t i = 0; i < out.samples.size(); ++i) {
            // The read position is capped at the last sample, 999. At pitch 0.5, output 1999 would
            // read at 999.5, past the end, so it holds 0.999.
            ASSERT_NEAR(out.samples[i], std::min(static_cast<float>(i) * c.pitch, 999.0f) / 1000.0f, 1e-5f)
                << "pitch " << c.pitch << " at " << i;
        }
    }
    // A pitch of zero or NaN gives no usable length, and the clip must keep its own.
    EXPECT_EQ(engine::synth::Resample(in, 0).samples.size(), in.samples.size());
    EXPECT_EQ(engine::synth::Resample(in, NAN).samples.size(), in.samples.size());
}

TEST(Effects, MixIntoGrowsToFitAndAddsWithGain) {
    Pcm dst{100, {1, 1}};
    // The start is in seconds: 0.01 s at 100 Hz is index 1. There 1 + 0.5 gives 1.5, and the two
    // samples past the old end hold only the added 0.5.
    engine::synth::MixInto(dst, Pcm{100, {1, 1, 1}}, 0.5f, 0.01f); // one sample in
    EXPECT_EQ(dst.samples, (std::vector<float>{1, 1.5f, 0.5f, 0.5f}));

    Pcm slow{50, {1, 1}}; // another rate is converted: two samples at 50 Hz last four at 100 Hz
    Pcm mixed{100, {}};
    mixed.samples.push_back(0);
    engine::synth::MixInto(mixed, slow);
    EXPECT_EQ(mixed.samples.size(), 4u);
}

TEST(Effects, EchoRepeatsQuieterEachTimeAndDiesAway) {
    Pcm click{1000, std::vector<float>(10, 0.0f)};
    click.samples[0] = 1;
    // A delay of 0.1 s at 1000 Hz is 100 samples, so the loop below finds each repeat at repeat *
    // 100.
    engine::synth::Echo(click, 0.1f, 0.5f, 0.5f, 0.0f);
    ASSERT_GT(click.samples.size(), 1000u); // 0.5^10 < 0.001: ten repeats of 100 samples
    float last = 1;
    for (size_t repeat = 1; repeat <= 5; ++repeat) {
        const float level = std::abs(click.samples[repeat * 100]);
        EXPECT_LT(level, last) << "repeat " << repeat;
        EXPECT_GT(level, 0.0f) << "repeat " << repeat;
        last = level;
    }
    EXPECT_EQ(click.samples.back(), 0.0f);
}

TEST(Effects, SoftLimitLeavesQuietSamplesAndNeverClips) {
    Pcm pcm{44100, {0.1f, -0.5f, 0.8f, 0.9f, 1.5f, -4.0f, 100.0f}};
    engine::synth::SoftLimit(pcm, 0.8f);
    EXPECT_EQ(pcm.samples[0], 0.1f);
    EXPECT_EQ(pcm.samples[1], -0.5f);
    // A sample exactly at the threshold still counts as quiet and comes through unchanged.
    EXPECT_EQ(pcm.samples[2], 0.8f);
    for (size_t i = 3; i < pcm.samples.size(); ++i) EXPECT_LT(std::abs(pcm.samples[i]), 1.0f) << i;
    EXPECT_LT(pcm.samples[3], pcm.samples[4]); // still ordered: louder in, louder out
    EXPECT_LT(pcm.samples[5], 0.0f);
}

TEST(Effects, FadesStartAndEndOnSilence) {
    Pcm pcm{1000, std::vector<float>(500, 0.7f)};
    engine::synth::FadeIn(pcm, 0.1f);
    engine::synth::FadeOut(pcm, 0.1f);
    EXPECT_EQ(pcm.samples.front(), 0.0f);
    EXPECT_EQ(pcm.samples.back(), 0.0f);
    // Each fade covers 100 of the 500 samples, so index 250 lies between them and keeps its level,
    // while 50 and 99 are both on the rising part.
    EXPECT_FLOAT_EQ(pcm.samples[250], 0.7f);
    EXPECT_LT(pcm.samples[50], pcm.samples[99]);
}

TEST(Effects, TrimTailCutsOnlyTheQuietEnd) {
    // The cut falls after 0.3, the last sample above 0.001. The 0.0001 before it stays because
    // something louder follows.
    Pcm pcm{1000, {0.0f, 0.5f, 0.0001f, 0.3f, 0.0005f, -0.0002f, 0.0f}};
    engine::synth::TrimTail(pcm, 0.001f);
    EXPECT_EQ(pcm.samples, (std::vector<float>{0.0f, 0.5f, 0.0001f, 0.3f}));
    Pcm silent{1000, std::vector<float>(10, 0.0f)};
    engine::synth::TrimTail(silent, 0.001f);
    EXPECT_TRUE(silent.samples.empty());
}
