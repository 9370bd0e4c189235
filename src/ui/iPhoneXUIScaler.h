// Picks how the interface canvas of its object matches the reference resolution on very tall
// or very wide screens, so that the interface neither overflows nor shrinks to nothing there.
#pragma once

#include "engine/Camera.h"
#include "engine/CanvasScaler.h"
#include "engine/Object.h"

class iPhoneXUIScaler : public engine::Component {
public:
    float landsXScaleMatch = 0.373f;         // width-or-height match on screens wider than 2:1
    float portXScaleMatch = 0.627f;          // on screens taller than 1:2
    float standartMatch = 0.5f;              // on every other screen
    engine::Ref<engine::Camera> _mainCamera; // the screen to look at; the main camera when empty
    engine::Ref<engine::CanvasScaler> _cs;   // the canvas scaling of this object

    void RepositionNow();

    void Awake() override;
    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
