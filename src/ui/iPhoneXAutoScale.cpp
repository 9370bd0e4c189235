/*
 * Sets the scale from the one saved in Awake, which therefore has to run before any reposition.
 */
#include "ui/iPhoneXAutoScale.h"

#include "engine/Engine.h"
#include "ui/ScreenShape.h"

void iPhoneXAutoScale::Awake() { _defScale = gameObject().localScale(); }

void iPhoneXAutoScale::OnEnable() { RepositionNow(); }

void iPhoneXAutoScale::RepositionNow() {
    if (!_mainCamera) _mainCamera = engine().mainCamera();
    if (!_mainCamera) return;
    const ScreenShape shape = ScreenShapeOf(_mainCamera->aspect);
    // Starting from the saved scale means that an ordinary shape, or a switched-off option, puts
    // the original back.
    engine::Vec3 s = _defScale;
    if (shape == ScreenShape::WideLandscape && _scaleOnLandscape) s = _defScale * _landscapeScaleFactor;
    else if (shape == ScreenShape::TallPortrait && _scaleOnPortrait) s = _defScale * _portraitScaleFactor;
    gameObject().SetLocalScale(s);
}
