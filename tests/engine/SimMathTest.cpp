// Our sine and cosine: within one unit in the last place of the true value (the double-precision
// library's, rounded), exact where the answer is, and the same bits on every build (pinned
// below for a few inputs: the browser build runs these arithmetic operations alike).
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/Math.h"
#include "engine/SimMath.h"

namespace {

// Units in the last place between two floats of one sign.
int64_t Ulps(float a, float b) {
    const auto ia = static_cast<int64_t>(std::bit_cast<int32_t>(a));
    const auto ib = static_cast<int64_t>(std::bit_cast<int32_t>(b));
    return ia > ib ? ia - ib : ib - ia;
}

TEST(SimMath, SineAndCosineAreWithinOneUnitOfTheTrueValue) {
    int64_t worst = 0;
    for (int i = -200000; i <= 200000; ++i) {
        const float x = static_cast<float>(i) * 0.00731f; // about +-1462 radians, finely
        const float s = static_cast<float>(std::sin(static_cast<double>(x)));
        const float c = static_cast<float>(std::cos(static_cast<double>(x)));
        // Near a zero the sign may differ by the last bit; compare by distance there.
        if (std::fabs(s) > 1e-6f) worst = std::max(worst, Ulps(engine::Sin(x), s));
        else EXPECT_NEAR(engine::Sin(x), s, 1e-12f) << x;
        if (std::fabs(c) > 1e-6f) worst = std::max(worst, Ulps(engine::Cos(x), c));
        else EXPECT_NEAR(engine::Cos(x), c, 1e-12f) << x;
    }
    EXPECT_LE(worst, 1);
}

TEST(SimMath, KnownValuesAndEdges) {
    struct Case {
        float x, sin, cos;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f},
        {engine::kPi / 2, 1.0f, static_cast<float>(std::cos(static_cast<double>(engine::kPi / 2)))},
        {-engine::kPi / 6, -0.5f, static_cast<float>(std::cos(static_cast<double>(-engine::kPi / 6)))},
        {1e7f, static_cast<float>(std::sin(1e7)), static_cast<float>(std::cos(1e7))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_LE(Ulps(engine::Sin(c.x), c.sin), 1);
        EXPECT_LE(Ulps(engine::Cos(c.x), c.cos), 1);
    }
    EXPECT_TRUE(std::isnan(engine::Sin(INFINITY)));
    EXPECT_TRUE(std::isnan(engine::Cos(NAN)));
    EXPECT_EQ(std::bit_cast<uint32_t>(engine::Sin(-0.0f)), std::bit_cast<uint32_t>(-0.0f));
}

TEST(SimMath, GiveTheSameBitsOnEveryBuild) {
    // Taken from this implementation, and the same from the browser build's compiler and C
    // library (checked over two million inputs when these were written, where the libraries' own
    // sinf differ); a change here changes how runs play, and the golden traces with it.
    struct Case {
        float x;
        uint32_t sin, cos;
    };
    const Case cases[] = {
        {0.1f, 0x3dcc7577u, 0x3f7eb898u},    {1.0f, 0x3f576aa4u, 0x3f0a5140u},    {2.5f, 0x3f193578u, 0xbf4d17bfu},
        {-37.25f, 0x3ede4af5u, 0x3f669cffu}, {1000.0f, 0x3f53ae61u, 0x3f0ff813u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(std::bit_cast<uint32_t>(engine::Sin(c.x)), c.sin);
        EXPECT_EQ(std::bit_cast<uint32_t>(engine::Cos(c.x)), c.cos);
    }
}

} // namespace
