/*
 * Runs a table of operand pairs through saturated addition and subtraction: a result that fits an
 * int must be exact, and one past either end must stop at INT_MAX or INT_MIN.
 */
#include "engine/Math.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

TEST(SaturatedIntegers, SumsAndDifferencesStopAtTheEndsOfTheRange) {
    struct Case {
        int a, b, sum, difference;
    };
    // 0 - INT_MIN would be INT_MAX + 1 and stops at INT_MAX, while -1 - INT_MIN is INT_MAX
    // exactly.
    const Case cases[] = {
        {2, 3, 5, -1},
        {INT_MAX, 1, INT_MAX, INT_MAX - 1},
        {INT_MAX, INT_MAX, INT_MAX, 0},
        {INT_MIN, -1, INT_MIN, INT_MIN + 1},
        {INT_MIN, 1, INT_MIN + 1, INT_MIN},
        {0, INT_MIN, INT_MIN, INT_MAX},
        {-1, INT_MIN, INT_MIN, INT_MAX},
        {INT_MAX, INT_MIN, -1, INT_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::AddSaturated(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(engine::SubtractSaturated(c.a, c.b), c.difference) << c.a << " - " << c.b;
    }
}

} // namespace
