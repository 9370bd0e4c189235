/*
 * Turns a progress value into the bar's fill and the marker's place between two end points.
 */
#include "gameplay/ProgressBarController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Math.h"

void ProgressBarController::Awake() {
    // Measured once, so SetProgress doesn't follow an end point that moves later.
    if (_startPoint && _endPoint) _centerProgressVector = _endPoint->anchoredPosition - _startPoint->anchoredPosition;
}

void ProgressBarController::InitWithLevelNumber(int levelNumber) {
    if (auto* t = _prevLevelNumber.Get()) t->SetText(std::to_string(engine::AddSaturated(levelNumber, 1)));
    if (auto* t = _nextLevelNumber.Get()) t->SetText(std::to_string(engine::AddSaturated(levelNumber, 2)));
}

void ProgressBarController::SetProgress(float progress) {
    // NaN would pass through clamp, so any non-finite value, even positive infinity, shows as 0.
    const float p = std::isfinite(progress) ? std::clamp(progress, 0.0f, 1.0f) : 0.0f;
    _shown = p;
    if (auto* bar = _frontProgressBar.Get()) bar->fillAmount = p;
    if (auto* c = _centerCircle.Get(); c && _startPoint)
        c->anchoredPosition = _startPoint->anchoredPosition + _centerProgressVector * p;
}
