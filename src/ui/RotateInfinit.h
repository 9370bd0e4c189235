// Turns its object about the view axis every frame: endlessly one way (clockwise unless
// `rotateConterClockwize`), or, with `changeDirectionOverTime`, swinging back and forth, either
// following a sine of the game clock or turning round every `period` seconds.
#pragma once

#include "engine/Object.h"

class RotateInfinit : public engine::Component {
public:
    bool rotateConterClockwize = false;   // endless turn counter-clockwise instead of clockwise
    float degreesSecond = 360;            // degrees per second (with the sine: the peak degrees per frame)
    bool changeDirectionOverTime = false; // swing instead of turning endlessly
    bool useSinus = true;                 // swing along a sine of the game clock
    float period = 1;                     // seconds between two turnarounds of the plain swing

    // Run-time state.
    float _dir = -1;         // +1 counter-clockwise, -1 clockwise
    float _rotatingTime = 0; // seconds into the current swing

    void Start() override;
    void Update() override;
};
