#include "ui/CameraColorTo.h"

#include "engine/Engine.h"

void CameraColorTo::Start() { _camera = gameObject().GetComponent<engine::Camera>(); }

void CameraColorTo::ChangeCameraColorTo(engine::Color c, float duration) {
    if (!_camera) return;
    if (duration == 0) {
        _camera->background = c;
        return;
    }
    _startColor = _camera->background;
    _destColor = c;
    _duration = duration;
    _timePassed = 0;
    _changingColor = true;
}

void CameraColorTo::Update() {
    if (!_changingColor || !_camera) return;
    _timePassed += engine().time.deltaTime;
    if (_duration > _timePassed) {
        _camera->background = engine::Lerp(_startColor, _destColor, _timePassed / _duration);
    } else {
        // The last frame lands on the colour asked for, not on the blend just short of it.
        _changingColor = false;
        _camera->background = _destColor;
    }
}
