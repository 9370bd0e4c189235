// Blends the background colour of the camera on its object to a new colour over a given time
// of game time. A zero duration sets the colour at once and leaves a blend that is under way
// running, so the blend takes the colour over again on the next frame.
#pragma once

#include "engine/Camera.h"
#include "engine/Math.h"
#include "engine/Object.h"

class CameraColorTo : public engine::Component {
public:
    void ChangeCameraColorTo(engine::Color c, float duration);

    void Start() override;
    void Update() override;

    engine::Color _startColor;           // background when the blend began
    engine::Color _destColor;            // background at the end of the blend
    float _duration = 0;                 // seconds of the blend
    bool _changingColor = false;         // a blend is under way
    float _timePassed = 0;               // seconds of the blend so far
    engine::Ref<engine::Camera> _camera; // the camera of this object, known from Start on
};
