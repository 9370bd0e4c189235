// The menus' idle animations (the character's breath, the Play button's beat) run while the
// player is about and settle to a still pose after a while with no input, so that a screen left
// alone stands still and the front end stops drawing it; the first input wakes them again.
#pragma once

#include <algorithm>

#include "engine/Engine.h"

namespace engine {

// Seconds without input before the idle animations settle: well past the moments the
// screenshots and the scenario tests look at a menu.
constexpr double kIdleSettleSeconds = 10;

inline bool IdleSettled(const Engine& e) { return e.idleSeconds() >= kIdleSettleSeconds; }

// How much of an idle animation to play, eased: `amount` (kept by the caller, 1 playing .. 0
// still) moves toward still once the player has been away for kIdleSettleSeconds and back when
// they return, over `easeSeconds` either way. Returns the amount smoothed (exactly 0 when still).
inline float IdleMotion(const Engine& e, float& amount, float dt, float easeSeconds = 0.6f) {
    const float target = IdleSettled(e) ? 0.0f : 1.0f, stepBy = easeSeconds > 0 ? dt / easeSeconds : 1.0f;
    amount = std::clamp(amount + std::clamp(target - amount, -stepBy, stepBy), 0.0f, 1.0f);
    return amount * amount * (3 - 2 * amount);
}

} // namespace engine
