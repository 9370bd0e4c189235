// ADSR: rises to full, settles on the sustain level, lets go smoothly and ends at exactly zero.
#include <gtest/gtest.h>

#include "engine/synth/Envelope.h"

using engine::synth::Adsr;

TEST(Adsr, ReachesSustainHoldsItAndEndsAtZero) {
    const Adsr env{0.01f, 0.05f, 0.6f, 0.1f};
    const float gate = 0.3f;
    EXPECT_FLOAT_EQ(env.Level(0, gate), 0.0f);
    EXPECT_FLOAT_EQ(env.Level(0.01f, gate), 1.0f);
    EXPECT_NEAR(env.Level(0.06f, gate), 0.6f, 1e-5f);
    EXPECT_NEAR(env.Level(0.2f, gate), 0.6f, 1e-5f);
    EXPECT_FLOAT_EQ(env.Length(gate), 0.4f);
    EXPECT_NEAR(env.Level(0.4f - 1e-4f, gate), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(env.Level(0.4f, gate), 0.0f);
    EXPECT_FLOAT_EQ(env.Level(1.0f, gate), 0.0f);
}

TEST(Adsr, NeverJumpsAndNeverExceedsFullLevel) {
    // Notes released during the attack, during the decay and while sustaining.
    for (float gate : {0.004f, 0.03f, 0.3f}) {
        const Adsr env{0.01f, 0.05f, 0.6f, 0.1f};
        float last = 0;
        for (float t = 0; t < env.Length(gate) + 0.01f; t += 1.0f / 44100) {
            const float level = env.Level(t, gate);
            EXPECT_LE(level, 1.0f);
            EXPECT_GE(level, 0.0f);
            ASSERT_LT(std::abs(level - last), 0.01f) << "gate " << gate << " at " << t;
            last = level;
        }
        EXPECT_EQ(last, 0.0f);
    }
}
