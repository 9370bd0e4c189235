// Shakes the main camera (a hit, a death). The shake is a tween on the camera's object, so it
// dies with that object and brings the camera back to where it was when it ends.
#pragma once

#include "engine/Object.h"

class ShakeCamera : public engine::Component {
public:
    float _duration = 0.2f; // seconds of a shake

    void ShakeCameraNow();

    bool WantsUpdate() const override { return false; }
};
