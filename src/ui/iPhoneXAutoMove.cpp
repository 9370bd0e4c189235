/*
 * Shifts the object once its camera's aspect has been sorted into a screen shape; an ordinary
 * shape leaves it in place.
 */
#include "ui/iPhoneXAutoMove.h"

#include <cmath>

#include "engine/Engine.h"
#include "ui/ScreenShape.h"

void iPhoneXAutoMove::OnEnable() {
    if (_repositionWhenEnabled) RepositionNow();
}

void iPhoneXAutoMove::RepositionNow() {
    if (_firstTimeOnly && _firstTimeDone) return;
    // Set before the camera and shape are looked at, so a call that moves nothing also uses up the
    // single move.
    _firstTimeDone = true;
    if (!_mainCamera) _mainCamera = engine().mainCamera();
    if (!_mainCamera) return;

    engine::Vec3 offset;
    switch (ScreenShapeOf(_mainCamera->aspect)) {
    case ScreenShape::TallPortrait: offset = _offsetPortrait; break;
    case ScreenShape::WideLandscape: offset = _offsetLandscape; break;
    case ScreenShape::Ordinary: return;
    }
    // The object's own axes in the world: turned by its world rotation, x flipped by a mirror.
    engine::GameObject& go = gameObject();
    const float rad = go.rotationZ() * engine::kPi / 180.0f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float mx = go.mirroredX() ? -1.0f : 1.0f;
    // At 90 degrees unmirrored, xAxis is (0, 1), so an offset x of 2 moves the object up by 2.
    const engine::Vec3 xAxis{mx * c, mx * s, 0}, yAxis{-s, c, 0};
    go.SetPosition(go.position() + xAxis * offset.x + yAxis * offset.y + engine::Vec3{0, 0, offset.z});
}
