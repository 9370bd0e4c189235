/*
 * Adds a step to the object's local z angle each frame; only the plain swing depends on values
 * kept from the frame before.
 */
#include "ui/RotateInfinit.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/SimMath.h"

namespace {
void TurnBy(engine::GameObject& go, float degrees) {
    engine::Vec3 e = go.localEulerAngles();
    e.z += degrees;
    go.SetLocalEulerAngles(e);
}
} // namespace

void RotateInfinit::Start() {
    _dir = -1;
    _rotatingTime = 0;
}

void RotateInfinit::Update() {
    const float dt = engine().time.deltaTime;
    if (!changeDirectionOverTime) {
        // Read afresh each frame, so the flag can be switched mid-turn.
        _dir = rotateConterClockwize ? 1.0f : -1.0f;
        TurnBy(gameObject(), degreesSecond * dt * _dir);
    } else if (useSinus) {
        // Degrees per frame, not per second: the swing follows the clock, not the frame time.
        TurnBy(gameObject(), degreesSecond * engine::Sin(static_cast<float>(engine().time.time)));
    } else {
        if (period < 0) period = 0;
        _rotatingTime += dt * _dir;
        // Flips before turning: from time 0 and direction -1, a first frame of 0.02 s gives -0.02,
        // so it already turns counter-clockwise.
        if (_rotatingTime > period || _rotatingTime < 0) _dir = -_dir;
        TurnBy(gameObject(), degreesSecond * dt * _dir);
    }
}
