/*
 * Maps progress t to an eased value through one formula per curve. Evaluate settles both ends
 * before choosing a curve, so the formulas and helpers see t strictly between 0 and 1 when it
 * calls them. The amplitude argument is the overshoot for the Back curves and the swing for the
 * Elastic ones, while period matters to Elastic alone. No state is kept between calls.
 */
#include "engine/tween/Ease.h"

#include "engine/SimMath.h"

#include <cmath>

namespace engine::tween {
namespace {

constexpr float kPi = 3.14159265358979323846f;

// The phase shift that makes the swing start from 0: a quarter period at amplitude 1.
float ElasticShift(float a, float period) { return period / (2 * kPi) * std::asin(1 / a); }

// Amplitudes below 1 are raised to 1, since asin(1 / a) has no value for them, and a period of
// zero or less would break the division. At amplitude 1 the shift is a quarter period, so at t = 0
// the sine is -1 and the result is -1 + 1 = 0.
float ElasticOut(float t, float amplitude, float period) {
    if (period <= 0) period = kDefaultElasticPeriod;
    const float a = amplitude < 1 ? 1.0f : amplitude;
    const float s = ElasticShift(a, period);
    return a * std::pow(2.0f, -10 * t) * engine::Sin((t - s) * (2 * kPi) / period) + 1;
}

// Not the mirror image of ElasticOut: with an amplitude above 1 the phase shift makes the two
// differ, and the In curve is the one that starts its swing from the shifted phase.
float ElasticIn(float t, float amplitude, float period) {
    if (period <= 0) period = kDefaultElasticPeriod;
    const float a = amplitude < 1 ? 1.0f : amplitude;
    const float s = ElasticShift(a, period);
    const float u = t - 1;
    return -(a * std::pow(2.0f, 10 * u) * engine::Sin((u - s) * (2 * kPi) / period));
}

// Four parabolas of equal steepness that meet at 1, each later one shallower. The second is
// centred on 1.5 / d and reaches 0.5 / d either side: 7.5625 * (0.5 / 2.75)^2 = 0.25, which added
// to its low point of 0.75 gives 1.
float BounceOut(float t) {
    constexpr float n = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

float Evaluate(Ease ease, float t, float amplitude, float period) {
    if (!(t > 0)) return 0; // also catches NaN
    // Pinning the end keeps it exact: OutExpo would otherwise stop at 1 - 2^-10, just short of 1.
    if (t >= 1) return 1;
    const float s = amplitude;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - engine::Cos(t * kPi / 2);
    case Ease::OutSine: return engine::Sin(t * kPi / 2);
    case Ease::InOutSine: return -(engine::Cos(kPi * t) - 1) / 2;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::pow(2.0f, 20 * t - 10) / 2 : (2 - std::pow(2.0f, -20 * t + 10)) / 2;
    // Dips below 0 before rising: with s = 1 and t = 0.25 it gives 0.03125 - 0.0625 = -0.03125.
    // Callers must accept values outside 0..1.
    case Ease::InBack: return (s + 1) * t * t * t - s * t * t;
    case Ease::OutBack: {
        const float u = t - 1;
        return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
        // Both halves need the same s2; it cancels at t = 0.5, where each gives 0.5.
        const float s2 = s * 1.525f;
        return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((s2 + 1) * 2 * t - s2)) / 2
                        : (std::pow(2 * t - 2, 2.0f) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
    }
    case Ease::InElastic: return ElasticIn(t, amplitude, period);
    case Ease::OutElastic: return ElasticOut(t, amplitude, period);
    case Ease::InOutElastic:
        // Each half runs its curve over the full range at half height, and they join at 0.5.
        return t < 0.5f ? ElasticIn(2 * t, amplitude, period) / 2 : (1 + ElasticOut(2 * t - 1, amplitude, period)) / 2;
    case Ease::OutBounce: return BounceOut(t);
    }
    // A value matching no case falls back to linear.
    return t;
}

} // namespace engine::tween
