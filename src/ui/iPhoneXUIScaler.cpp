/*
 * Finds the canvas scaler once in Awake and sets its match value at each enable, doing nothing
 * without a camera or scaler.
 */
#include "ui/iPhoneXUIScaler.h"

#include "engine/Engine.h"
#include "ui/ScreenShape.h"

void iPhoneXUIScaler::Awake() { _cs = gameObject().GetComponent<engine::CanvasScaler>(); }

void iPhoneXUIScaler::OnEnable() { RepositionNow(); }

void iPhoneXUIScaler::RepositionNow() {
    if (!_mainCamera) _mainCamera = engine().mainCamera();
    if (!_mainCamera || !_cs) return;
    switch (ScreenShapeOf(_mainCamera->aspect)) {
    case ScreenShape::WideLandscape: _cs->matchWidthOrHeight = landsXScaleMatch; break;
    case ScreenShape::TallPortrait: _cs->matchWidthOrHeight = portXScaleMatch; break;
    // Written for ordinary screens too, so an earlier tall or wide value does not stay.
    case ScreenShape::Ordinary: _cs->matchWidthOrHeight = standartMatch; break;
    }
}
