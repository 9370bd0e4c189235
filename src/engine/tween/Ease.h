// Easing curves: pure functions from the normalised time of a tween (0 at its start, 1 at its
// end) to the share of the way travelled. Every curve gives 0 at 0 and 1 at 1; Back and Elastic
// overshoot in between.
#pragma once

namespace engine::tween {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InExpo,
    OutExpo,
    InOutExpo,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    OutBounce,
};

inline constexpr float kDefaultOvershoot = 1.70158f; // how far Back goes past its ends
inline constexpr float kDefaultElasticPeriod = 0.3f; // one swing of Elastic, in normalised time

// `t` is clamped to [0, 1]. `amplitude` is the overshoot of the Back curves and the amplitude of
// the Elastic ones (below 1 it reads as 1); `period` is the Elastic swing; both are ignored by the
// other curves.
float Evaluate(Ease ease, float t, float amplitude = kDefaultOvershoot, float period = kDefaultElasticPeriod);

} // namespace engine::tween
