// Animation controllers of the game's objects: what each object's animation does with its
// animator parameters, and the animation events they call.
#pragma once

#include <string>
#include <vector>

#include "engine/Animator.h"

namespace content {

// Enemy: on "Fall" it tumbles down out of the field and then removes itself through its
// controller's KillAfterFall.
class EnemyAnimController : public engine::AnimatorController {
public:
    void Tick(engine::Animator& anim, float dt) override;
    void OnParameter(engine::Animator& anim, int id) override;

private:
    bool _falling = false;
    float _fallTime = 0;                         // seconds since the fall began
    float _fallSpeed = 0;                        // world units per second, growing
    static constexpr float kFallDuration = 0.8f; // seconds until the enemy is removed
};

// Gate coin and level coin: "Up" pops it in, "Down" shrinks it away, "Catch" flies it up and
// fades it; the coin bobs while it waits.
class CoinAnimController : public engine::AnimatorController {
public:
    void Tick(engine::Animator& anim, float dt) override;
    void OnParameter(engine::Animator& anim, int id) override;

private:
    enum class Phase { Hidden, Showing, Shown, Leaving, Caught } _phase = Phase::Hidden;
    float _t = 0;          // seconds in the current phase
    float _baseScale = -1; // the object's own scale, taken at the first tick
};

// Gate: "Show" raises it, "Down" marks the lower one, "Touch" flashes it.
class GateAnimController : public engine::AnimatorController {
public:
    void Tick(engine::Animator& anim, float dt) override;
    void OnParameter(engine::Animator& anim, int id) override;

private:
    float _shown = 0; // 0 hidden .. 1 raised
    float _flash = 0; // seconds of touch flash left
};

// Player character: "CharNumber" picks the look (a row of the character table), "CharAction"
// (-1, 0, 1) makes it run down, stand or run up with a squash in its running direction, and
// "Reset" pops it in afresh.
class CharAnimController : public engine::AnimatorController {
public:
    explicit CharAnimController(std::vector<std::string> lookSprites)
        : _looks(std::move(lookSprites)) {}
    void Tick(engine::Animator& anim, float dt) override;
    void OnParameter(engine::Animator& anim, int id) override;

private:
    std::vector<std::string> _looks; // sprite of each row
    float _t = 0;                    // seconds, drives the bob
    float _pop = 1;                  // 0 just reset .. 1 settled
    float _breath = 1;               // how much of the idle breath plays (see IdleMotion)
};

} // namespace content
