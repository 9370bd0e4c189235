// Switches its object off once it has been shown for longer than `DisableTime` seconds of game
// time; every showing starts the count again. With 0 the object goes off on its first frame.
#pragma once

#include "engine/Object.h"

class DisableOverTime : public engine::Component {
public:
    float timer = 0;       // seconds since the object was last shown
    float DisableTime = 0; // seconds the object stays on

    void OnEnable() override { timer = 0; }
    void Update() override;
};
