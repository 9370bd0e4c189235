/*
 * Computes a note's level directly from time, with no state between calls; the release scales the
 * held level found at the gate.
 */
#include "engine/synth/Envelope.h"

#include <algorithm>

namespace engine::synth {

namespace {

// Level while the note is held, ignoring the release.
float HeldLevel(const Adsr& env, float t) {
    const float sustain = std::clamp(env.sustain, 0.0f, 1.0f);
    if (t < env.attack) return t / env.attack; // attack > 0 here, since t >= 0
    const float d = t - std::max(env.attack, 0.0f);
    if (d < env.decay) {
        // Halfway through the decay to a sustain of 0.7, the level is 0.7 + 0.3 * 0.25 = 0.775.
        const float left = 1.0f - d / env.decay;
        return sustain + (1.0f - sustain) * left * left;
    }
    return sustain;
}

} // namespace

float Adsr::Level(float t, float gate) const {
    if (t < 0) return 0;
    gate = std::max(gate, 0.0f);
    if (t < gate) return HeldLevel(*this, t);
    // Returning here for a zero release also protects the division below.
    if (release <= 0 || t >= gate + release) return 0;
    const float r = (t - gate) / release;
    if (r >= 1.0f) return 0;
    const float left = 1.0f - r;
    return HeldLevel(*this, gate) * left * left;
}

float Adsr::Length(float gate) const { return std::max(gate, 0.0f) + std::max(release, 0.0f); }

} // namespace engine::synth
