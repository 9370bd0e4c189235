#include "engine/FixedStep.h"

#include <algorithm>
#include <cmath>

namespace engine {

FixedStep::FixedStep(double step, int maxCatchUp)
    : _step(std::isfinite(step) && step > 0 ? step : 1.0 / 60.0),
      _maxCatchUp(std::max(1, maxCatchUp)) {}

int FixedStep::Tick(double now, const std::function<void(float dt)>& stepOnce) {
    if (!std::isfinite(now)) return 0;
    if (!_started) {
        // The first step is due at once: the first picture goes up as soon as there is a
        // window to show it, not a step's time later.
        _started = true;
        _last = now;
        stepOnce(static_cast<float>(_step));
        return 1;
    }
    _carried += std::max(0.0, now - _last);
    _last = now;
    // A hair under a whole step counts as one, so a clock that ticks exactly at the step's rate
    // does not lose a step now and then to rounding.
    constexpr double kSlack = 1e-6;
    int due = static_cast<int>(std::floor(_carried / _step + kSlack));
    if (due > _maxCatchUp) {
        due = _maxCatchUp;
        _carried = 0; // the stall beyond the catch-up is dropped
    } else {
        _carried = std::max(0.0, _carried - due * _step);
    }
    for (int i = 0; i < due; ++i) stepOnce(static_cast<float>(_step));
    return due;
}

} // namespace engine
