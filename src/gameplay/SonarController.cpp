#include "gameplay/SonarController.h"

#include "engine/Engine.h"

void SonarController::OnEnable() {
    _timeToSonar = sonarPeriodTime;
    if (auto* img = sonarImage.Get()) img->fillAmount = 1;
}

void SonarController::Update() {
    _timeToSonar -= engine().time.deltaTime;
    // A period of 0 or less would divide by nothing: the ring shows empty and pings every frame.
    if (auto* img = sonarImage.Get()) img->fillAmount = sonarPeriodTime > 0 ? _timeToSonar / sonarPeriodTime : 0;
    if (_timeToSonar <= 0) {
        OnNeedToSonar.Raise();
        _timeToSonar = sonarPeriodTime;
    }
}
