// Development builds: three quick taps anywhere raise an event (for debug tools).
#pragma once

#include "engine/Event.h"
#include "engine/Object.h"

class TouchMultitapDetector : public engine::Component {
public:
    float _timeBetweenTaps = 0.3f; // seconds
    engine::Event<> onTrippleTap;

    int tapsNumber() const { return _tapsNumber; }

    void Start() override;
    void Update() override;

private:
    int _tapsNumber = 0;
    float _time = 0; // seconds since the last counted tap
};
