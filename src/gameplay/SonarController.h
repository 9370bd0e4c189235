// A countdown ring that pings: its image's fill runs down from full to empty over
// `sonarPeriodTime` seconds, and each time it runs out `OnNeedToSonar` is raised and a new
// period starts. Switching the object on starts a fresh period with a full ring;
// NotifyNeedToSonar pings at once and leaves the countdown as it is.
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/ui/Image.h"

class SonarController : public engine::Component {
public:
    engine::Ref<engine::ui::Image> sonarImage; // a filled image: the time left in the period
    float sonarPeriodTime = 5;                 // seconds between two pings
    engine::Event<> OnNeedToSonar;             // the ping

    void NotifyNeedToSonar() { OnNeedToSonar.Raise(); }
    float timeToSonar() const { return _timeToSonar; }

    void OnEnable() override;
    void Update() override;

private:
    float _timeToSonar = 0; // seconds left in the current period
};
