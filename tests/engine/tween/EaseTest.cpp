// Easing curves against values worked out by hand from their closed forms, plus the properties
// every curve shares.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

#include "engine/tween/Ease.h"

using engine::tween::Ease;
using engine::tween::Evaluate;
using engine::tween::kDefaultElasticPeriod;
using engine::tween::kDefaultOvershoot;

namespace {

constexpr Ease kAll[] = {
    Ease::Linear,    Ease::InSine,    Ease::OutSine,    Ease::InOutSine,    Ease::InQuad,
    Ease::OutQuad,   Ease::InOutQuad, Ease::InCubic,    Ease::OutCubic,     Ease::InOutCubic,
    Ease::InExpo,    Ease::OutExpo,   Ease::InOutExpo,  Ease::InBack,       Ease::OutBack,
    Ease::InOutBack, Ease::InElastic, Ease::OutElastic, Ease::InOutElastic, Ease::OutBounce,
};

struct Point {
    Ease ease;
    float t;
    double expected;
    float amplitude = kDefaultOvershoot;
    float period = kDefaultElasticPeriod;
};
void PrintTo(const Point& p, std::ostream* os) {
    *os << "ease " << static_cast<int>(p.ease) << " at " << p.t << " (amplitude " << p.amplitude << ", period "
        << p.period << ")";
}

class EaseValueTest : public ::testing::TestWithParam<Point> {};

TEST_P(EaseValueTest, MatchesItsClosedForm) {
    const Point& p = GetParam();
    EXPECT_NEAR(Evaluate(p.ease, p.t, p.amplitude, p.period), p.expected, 2e-5);
}

// Expected values: the usual closed forms (sine, powers, 2^(10t-10), the Back cubic with the
// overshoot s and s*1.525 for in-out, the bounce parabolas, and the elastic
// a * 2^(-10t) * sin((t - s) * 2pi / p) + 1 with s = p / 2pi * asin(1/a)) evaluated in double.
INSTANTIATE_TEST_SUITE_P(
    Table, EaseValueTest,
    ::testing::Values(
        Point{Ease::Linear, 0.3f, 0.3}, Point{Ease::InSine, 0.25f, 0.076120}, Point{Ease::OutSine, 0.25f, 0.382683},
        Point{Ease::InOutSine, 0.75f, 0.853553}, Point{Ease::InQuad, 0.75f, 0.5625},
        Point{Ease::OutQuad, 0.25f, 0.4375}, Point{Ease::InOutQuad, 0.25f, 0.125}, Point{Ease::InOutQuad, 0.75f, 0.875},
        Point{Ease::InCubic, 0.75f, 0.421875}, Point{Ease::OutCubic, 0.25f, 0.578125},
        Point{Ease::InOutCubic, 0.25f, 0.0625}, Point{Ease::InOutCubic, 0.75f, 0.9375},
        Point{Ease::InExpo, 0.75f, 0.176777}, Point{Ease::OutExpo, 0.25f, 0.823223},
        Point{Ease::InOutExpo, 0.25f, 0.015625}, Point{Ease::InOutExpo, 0.75f, 0.984375},
        Point{Ease::InBack, 0.5f, -0.087698}, Point{Ease::InBack, 0.75f, 0.182590},
        Point{Ease::OutBack, 0.5f, 1.087697}, Point{Ease::OutBack, 0.75f, 1.064137},
        Point{Ease::InOutBack, 0.25f, -0.099682}, Point{Ease::InOutBack, 0.75f, 1.099682},
        Point{Ease::OutBounce, 0.25f, 0.472656}, Point{Ease::OutBounce, 0.5f, 0.765625},
        Point{Ease::OutBounce, 0.75f, 0.972656},
        // Elastic at the default settings (the overshoot doubles as the amplitude).
        Point{Ease::OutElastic, 0.25f, 0.700844}, Point{Ease::OutElastic, 0.5f, 0.978366},
        Point{Ease::InElastic, 0.5f, -0.052884}, Point{Ease::InElastic, 0.75f, -0.122379},
        Point{Ease::InOutElastic, 0.25f, -0.026442}, Point{Ease::InOutElastic, 0.75f, 0.989183},
        // Amplitude 1, and below 1 which reads as 1.
        Point{Ease::OutElastic, 0.25f, 0.911612, 1.0f}, Point{Ease::InElastic, 0.75f, 0.088388, 1.0f},
        Point{Ease::OutElastic, 0.25f, 0.911612, 0.2f}, Point{Ease::InOutElastic, 0.25f, -0.007813, 1.0f},
        // A wide, slow swing.
        Point{Ease::OutElastic, 0.5f, 1.071603, 2.5f, 0.4f}, Point{Ease::InElastic, 0.75f, -0.411411, 2.5f, 0.4f},
        Point{Ease::InOutElastic, 0.25f, 0.035801, 2.5f, 0.4f}, Point{Ease::InOutElastic, 0.25f, 0.011969, 1.0f, 0.45f},
        Point{Ease::InOutElastic, 0.4f, -0.117462, 1.0f, 0.45f}));

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneAndClampsOutside) {
    const float amplitudes[] = {0.5f, 1.0f, kDefaultOvershoot, 3.0f};
    for (Ease e : kAll) {
        for (float a : amplitudes) {
            SCOPED_TRACE(std::to_string(static_cast<int>(e)) + " amplitude " + std::to_string(a));
            EXPECT_EQ(Evaluate(e, 0, a), 0.0f);
            EXPECT_EQ(Evaluate(e, 1, a), 1.0f);
            EXPECT_EQ(Evaluate(e, -0.5f, a), 0.0f);
            EXPECT_EQ(Evaluate(e, 1.5f, a), 1.0f);
            EXPECT_EQ(Evaluate(e, std::numeric_limits<float>::quiet_NaN(), a), 0.0f);
        }
    }
}

TEST(EaseTest, CurvesAreContinuousEverywhereInside) {
    // No jumps between the pieces of the in-out and bounce curves (nor near the ends).
    for (Ease e : kAll) {
        float prev = Evaluate(e, 0);
        for (int i = 1; i <= 1000; ++i) {
            const float v = Evaluate(e, static_cast<float>(i) / 1000.0f);
            EXPECT_LT(std::fabs(v - prev), 0.06f) << "ease " << static_cast<int>(e) << " at step " << i;
            prev = v;
        }
    }
}

TEST(EaseTest, BackOvershootsAndMoreOvershootGoesFurther) {
    float peakDefault = 0, peakWide = 0, dip = 1;
    for (int i = 1; i < 100; ++i) {
        const float t = static_cast<float>(i) / 100.0f;
        peakDefault = std::max(peakDefault, Evaluate(Ease::OutBack, t));
        peakWide = std::max(peakWide, Evaluate(Ease::OutBack, t, 3.0f));
        dip = std::min(dip, Evaluate(Ease::InBack, t));
    }
    EXPECT_GT(peakDefault, 1.05f);
    EXPECT_GT(peakWide, peakDefault + 0.05f);
    EXPECT_LT(dip, -0.05f);
}

} // namespace
