// Destroys its object `time` seconds (game time) after it starts.
#pragma once

#include "engine/Object.h"

class DestroyOverTime : public engine::Component {
public:
    float time = 1; // seconds from Start to destruction

    void Start() override;
    bool WantsUpdate() const override { return false; }
    void Dest();
};
