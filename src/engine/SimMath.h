// Sine and cosine of our own for everything on the simulation's path (transforms, eases, the
// chaser, rotating hazards). The C libraries' sinf and cosf may round differently (the browser
// build's and glibc's differ in the last bit for about one input in a hundred), which would let
// a run part ways between builds. These use only additions, multiplications and a division by
// a power of two in double precision, which IEEE 754 fixes to the bit on every platform (the
// build forbids fused multiply-adds), then round to float once: the same bits everywhere, within
// one unit in the last place of the true value.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace engine {

namespace simmath {

// pi/2 in two parts (Cody and Waite): k * kHalfPiHi is exact for |k| < 2^20.
inline constexpr double kHalfPiHi = 1.5707963267341256;    // 33 bits of pi/2
inline constexpr double kHalfPiLo = 6.077100506506192e-11; // the rest
inline constexpr double kTwoOverPi = 0.6366197723675814;
inline constexpr double kTwoPi = 6.283185307179586;

// Taylor series on [-pi/4, pi/4]: the first term left out is below 3e-14 there.
inline double SinPoly(double r) {
    if (r == 0) return r; // keeps the sign of a zero, as sin(-0) is -0
    const double r2 = r * r;
    return r + r * r2 *
                   (-1.0 / 6 +
                    r2 * (1.0 / 120 + r2 * (-1.0 / 5040 +
                                            r2 * (1.0 / 362880 + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0))))));
}
inline double CosPoly(double r) {
    const double r2 = r * r;
    return 1 + r2 * (-0.5 + r2 * (1.0 / 24 +
                                  r2 * (-1.0 / 720 + r2 * (1.0 / 40320 + r2 * (-1.0 / 3628800 +
                                                                               r2 * (1.0 / 479001600.0 +
                                                                                     r2 * (-1.0 / 87178291200.0)))))));
}

// x = k * pi/2 + r with |r| <= pi/4 (a little more for huge x); returns k mod 4.
inline int Reduce(double x, double& r) {
    // Far out (not a game's angle, but defined): fmod is exact, so it is the same everywhere.
    if (!(std::fabs(x) < 1e6)) x = std::fmod(x, kTwoPi);
    const double q = x * kTwoOverPi;
    const auto k = static_cast<int64_t>(q < 0 ? q - 0.5 : q + 0.5);
    const double kd = static_cast<double>(k);
    r = (x - kd * kHalfPiHi) - kd * kHalfPiLo;
    return static_cast<int>(k & 3);
}

} // namespace simmath

// Sine of radians.
inline float Sin(float radians) {
    if (radians == 0) return radians; // most objects are not turned: no work, and -0 stays -0
    if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
    double r = 0;
    switch (simmath::Reduce(radians, r)) {
    case 0: return static_cast<float>(simmath::SinPoly(r));
    case 1: return static_cast<float>(simmath::CosPoly(r));
    case 2: return static_cast<float>(-simmath::SinPoly(r));
    default: return static_cast<float>(-simmath::CosPoly(r));
    }
}

// Cosine of radians.
inline float Cos(float radians) {
    if (radians == 0) return 1;
    if (!std::isfinite(radians)) return std::numeric_limits<float>::quiet_NaN();
    double r = 0;
    switch (simmath::Reduce(radians, r)) {
    case 0: return static_cast<float>(simmath::CosPoly(r));
    case 1: return static_cast<float>(-simmath::SinPoly(r));
    case 2: return static_cast<float>(-simmath::CosPoly(r));
    default: return static_cast<float>(simmath::SinPoly(r));
    }
}

} // namespace engine
