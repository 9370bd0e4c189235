// A gate of the endless mode. It only raises and lowers its look and plays its touch; the
// bounce itself is the character's rule.
#pragma once

#include "engine/Animator.h"
#include "engine/Object.h"

enum class GatesSide { Up = 0, Down = 1 };

class GatesController : public engine::Component {
public:
    GatesSide _gatesSide = GatesSide::Up;
    engine::Ref<engine::Animator> _gatesAnimator;

    void Appear();
    void Disappear();

    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    bool WantsUpdate() const override { return false; }
};
