/*
 * Emit appends randomized particles to the component's list, and Update moves, ages and removes
 * them. Speed, life, size, colour and spin are fixed at emission, while gravity and drag are read
 * from `settings` on each update and so also act on particles already in flight.
 */
#include "engine/Particles.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace engine {

void ParticleBurst::Emit(int count) {
    Random& rng = engine().effectsRandom;
    const Settings& s = settings;
    const int n = count >= 0 ? count : s.count;
    const Vec2 at = gameObject().position().xy();
    for (int i = 0; i < n; ++i) {
        Particle p;
        const float a = rng.Range(0.0f, 2 * kPi);
        const float speed = rng.Range(s.minSpeed, s.maxSpeed);
        p.pos = at;
        p.vel = {std::cos(a) * speed, std::sin(a) * speed};
        p.life = rng.Range(s.minLife, s.maxLife);
        p.size = rng.Range(s.minSize, s.maxSize);
        p.spin = s.maxSpin > 0 ? rng.Range(-s.maxSpin, s.maxSpin) : 0.0f;
        auto vary = [&](float base, float v) { return Clamp01(base + rng.Range(-v, v)); };
        p.color = {vary(s.color.r, s.colorVariation.r), vary(s.color.g, s.colorVariation.g),
                   vary(s.color.b, s.colorVariation.b), vary(s.color.a, s.colorVariation.a)};
        _particles.push_back(p);
    }
    _emitted = true;
}

void ParticleBurst::Update() {
    const float dt = engine().time.deltaTime;
    // Clamped so that a long frame stops a particle instead of reversing it: with drag 2.5, 0.02 s
    // keeps 0.95 of the velocity and 0.4 s or more keeps none.
    const float keep = std::max(0.0f, 1 - settings.drag * dt);
    for (Particle& p : _particles) {
        p.age += dt;
        p.vel = p.vel * keep;
        p.vel.y += settings.gravity * dt;
        p.pos = p.pos + p.vel * dt;
        p.angle += p.spin * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.life; });
    // _emitted protects a component still waiting for its first Emit, whose list is empty too.
    if (destroyWhenDone && _emitted && _particles.empty()) engine().Destroy(&gameObject());
}

} // namespace engine
