// Moves an element out of the way of the notch and the rounded corners on very tall or very
// wide screens. The offset is along the element's own axes, in world units (its scale does not
// stretch it). By default it moves only the first time it is enabled, so switching a screen off
// and on again does not push the element further each time.
#pragma once

#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Object.h"

class iPhoneXAutoMove : public engine::Component {
public:
    engine::Vec3 _offsetPortrait;  // world units along the own axes, screens taller than 1:2
    engine::Vec3 _offsetLandscape; // world units along the own axes, screens wider than 2:1
    bool _repositionWhenEnabled = true;
    bool _firstTimeOnly = true;              // move on the first reposition only
    engine::Ref<engine::Camera> _mainCamera; // the screen to look at; the main camera when empty
    bool _firstTimeDone = false;             // a reposition has run (moved or not)

    void RepositionNow();

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
