// Pops a panel open whenever it is shown: from `openScale` up to full size with a slight
// overshoot. A tween still running from an earlier showing is left alone.
#pragma once

#include "engine/Object.h"

class NodeScaleOpenScript : public engine::Component {
public:
    engine::Vec3 openScale{0.9f, 0.9f, 0.9f}; // local scale the pop starts from
    float openSpeed = 0.2f;                   // seconds of the pop

    void OnEnable() override;
    bool WantsUpdate() const override { return false; }
};
