// A bumper of the level mode: it sweeps from wall to wall (the game manager moves it) and turns
// the character back on contact (the character's rule). It only plays its bursts at the walls.
#pragma once

#include "engine/Object.h"
#include "engine/Particles.h"

class BumperController : public engine::Component {
public:
    engine::Ref<engine::ParticleBurst> _bounceLeft;  // burst as it leaves the left wall
    engine::Ref<engine::ParticleBurst> _bounceRight; // burst as it leaves the right wall

    void PlayLeftBounce();
    void PlayRightBounce();

    bool WantsUpdate() const override { return false; }
};
