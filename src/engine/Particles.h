// Simple particle bursts: a handful of small sprites thrown out from a point that slow down,
// fall, shrink and fade. The particles live inside the component (no objects of their own) and
// are drawn with the scene's sprites.
#pragma once

#include <string>
#include <vector>

#include "engine/Object.h"

namespace engine {

class ParticleBurst : public Component {
public:
    struct Particle {
        Vec2 pos, vel;
        float age = 0, life = 1, size = 0.2f, spin = 0, angle = 0;
        Color color;
    };
    struct Settings {
        std::string sprite = "spark";
        int count = 12;
        float minSpeed = 2, maxSpeed = 6;     // world units per second
        float minLife = 0.3f, maxLife = 0.6f; // seconds
        float minSize = 0.12f, maxSize = 0.3f;
        float gravity = -6; // world units per second squared (negative pulls down)
        float drag = 2.5f;  // share of the speed lost per second
        Color color{1, 1, 1, 1};
        Color colorVariation{0, 0, 0, 0}; // each channel drawn within plus or minus this
        float maxSpin = 0;                // degrees per second, either way; round sparks need none
                                          // (a turned copy costs a lot on a software renderer)
    };

    Settings settings;
    int sortingLayer = 5;
    int sortingOrder = 50;
    bool destroyWhenDone = false; // remove the object once the last particle has faded

    // Throws out `settings.count` particles (or `count` when given) from the object's position.
    void Emit(int count = -1);
    const std::vector<Particle>& particles() const { return _particles; }

    void Update() override;

private:
    std::vector<Particle> _particles;
    bool _emitted = false;
};

} // namespace engine
