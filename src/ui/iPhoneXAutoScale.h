// Scales an element on very tall or very wide screens. The scale is always taken from the one
// the element had when it was made, so enabling it again never compounds.
#pragma once

#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Object.h"

class iPhoneXAutoScale : public engine::Component {
public:
    bool _scaleOnLandscape = false;
    float _landscapeScaleFactor = 1; // times the original scale, screens wider than 2:1
    bool _scaleOnPortrait = false;
    float _portraitScaleFactor = 1;          // times the original scale, screens taller than 1:2
    engine::Ref<engine::Camera> _mainCamera; // the screen to look at; the main camera when empty
    engine::Vec3 _defScale{1, 1, 1};         // local scale when the component was made

    void RepositionNow();

    void Awake() override;
    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
