// The fixed step of a front end that is called back by its display (the browser's animation
// frame): real time between two callbacks is paid out in steps of exactly the desktop's frame
// time, so every front end plays the same game. A display faster than the step gets a step only
// every few callbacks, a slower one several per callback, and a stall (a hidden page, a slow
// machine) at most kMaxCatchUp steps: the rest of a long stall is dropped, not played in a rush.
#pragma once

#include <algorithm>
#include <cmath>

namespace app {

class StepClock {
public:
    static constexpr double kStep = 1.0 / 60.0; // seconds: the desktop's fixed step
    static constexpr int kMaxCatchUp = 6;       // steps at most for one callback (0.1 s)

    // The steps due at `nowMs`, the callback's time stamp in milliseconds. The first callback
    // gets one step.
    int Advance(double nowMs) {
        if (_lastMs < 0) _lastMs = nowMs - kStep * 1000.0;
        double elapsed = std::max(0.0, nowMs - _lastMs) / 1000.0; // a clock never runs back
        _lastMs = nowMs;
        // A display's frame times wobble by a fraction of a millisecond about whole numbers of
        // steps; taken as those whole numbers, a 60 Hz display gets exactly one step a frame.
        const double whole = std::round(elapsed / kStep) * kStep;
        if (whole > 0 && std::fabs(elapsed - whole) < kSnap) elapsed = whole;
        _owed = std::min(_owed + elapsed, kMaxCatchUp * kStep);
        int steps = 0;
        while (_owed + 1e-9 >= kStep) {
            _owed -= kStep;
            ++steps;
        }
        return steps;
    }
    // After a pause: the time away is owed nothing; the next callback starts afresh.
    void Restart() {
        _lastMs = -1;
        _owed = 0;
    }

private:
    static constexpr double kSnap = 1.0 / 1000.0; // seconds
    double _lastMs = -1;
    double _owed = 0; // seconds of real time not yet stepped
};

} // namespace app
