/*
 * Moves, scales and tints the game's objects by hand, one controller for each kind of object.
 * OnParameter reacts when an animator parameter is set: it consumes the trigger and records the
 * change in a few member fields. Tick then advances those fields by dt and writes the resulting
 * position, scale or colour to the object. Parameters that hold a value, such as Show and
 * CharAction, are read again on each tick instead. A falling enemy ends by handing itself to its
 * gameplay controller, or by being destroyed if it has none to take it.
 */
#include "content/AnimControllers.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/IdleSettle.h"
#include "engine/Particles.h"
#include "engine/Renderers.h"
#include "engine/SimMath.h"
#include "gameplay/PongEnemyController.h"
#include "gameplay/StoryEnemyController.h"

namespace content {

namespace {
const int kFall = engine::Animator::StringToHash("Fall");
const int kUp = engine::Animator::StringToHash("Up");
const int kDown = engine::Animator::StringToHash("Down");
const int kCatch = engine::Animator::StringToHash("Catch");
const int kShow = engine::Animator::StringToHash("Show");
const int kTouch = engine::Animator::StringToHash("Touch");
const int kCharAction = engine::Animator::StringToHash("CharAction");
const int kCharNumber = engine::Animator::StringToHash("CharNumber");
const int kReset = engine::Animator::StringToHash("Reset");

// Overwrites the alpha of the sprites on the whole subtree, so a child's own transparency is not
// kept.
void SetAlpha(engine::GameObject& go, float a) {
    for (auto* s : go.GetComponents<engine::SpriteRenderer>()) s->color.a = a;
    for (auto* ch : go.children()) SetAlpha(*ch, a);
}
} // namespace

// ---- enemy ----------------------------------------------------------------------------------

void EnemyAnimController::OnParameter(engine::Animator& anim, int id) {
    // During a fall the test stops before ConsumeTrigger, so a second Fall cannot restart the
    // timer or the speed.
    if (id != kFall || _falling || !anim.ConsumeTrigger(kFall)) return;
    _falling = true;
    _fallTime = 0;
    _fallSpeed = 2;
}

// Speed grows from 2 by 40 a second, so at the end of the 0.8 second fall it is about 34 and the
// enemy has dropped some 14 to 15 units and turned roughly 288 degrees.
void EnemyAnimController::Tick(engine::Animator& anim, float dt) {
    if (!_falling) return;
    engine::GameObject& go = anim.gameObject();
    _fallTime += dt;
    _fallSpeed += 40 * dt;
    engine::Vec3 p = go.position();
    p.y -= _fallSpeed * dt;
    go.SetPosition(p);
    engine::Vec3 e = go.localEulerAngles();
    e.z += 360 * dt;
    go.SetLocalEulerAngles(e);
    if (_fallTime >= kFallDuration) {
        _falling = false;
        // The mode that moved the enemy ends its fall.
        auto* story = go.GetComponent<StoryEnemyController>();
        // A story controller counts only while enabled; otherwise the pong controller, if present,
        // ends the fall.
        auto* pong = go.GetComponent<PongEnemyController>();
        if (story && story->enabled()) story->KillAfterFall();
        else if (pong) pong->KillAfterFall();
        else go.engine().Destroy(&go);
    }
}

// ---- coin -----------------------------------------------------------------------------------

void CoinAnimController::OnParameter(engine::Animator& anim, int id) {
    if (id == kUp && anim.ConsumeTrigger(kUp)) {
        _phase = Phase::Showing;
        _t = 0;
    } else if (id == kDown && anim.ConsumeTrigger(kDown)) {
        // A hidden coin stays hidden, because Leaving starts at full scale and would flash it into
        // view.
        if (_phase != Phase::Hidden) _phase = Phase::Leaving;
        _t = 0;
    } else if (id == kCatch && anim.ConsumeTrigger(kCatch)) {
        _phase = Phase::Caught;
        _t = 0;
        if (auto* sparks = anim.gameObject().GetComponent<engine::ParticleBurst>()) sparks->Emit();
    }
}

void CoinAnimController::Tick(engine::Animator& anim, float dt) {
    engine::GameObject& go = anim.gameObject();
    // Taken before the first SetLocalScale below, since a hidden coin is written with scale 0 and
    // its real size would be lost.
    if (_baseScale < 0) _baseScale = go.localScale().x;
    _t += dt;
    float scale = _baseScale, alpha = 1;
    switch (_phase) {
    case Phase::Hidden:
        scale = 0;
        alpha = 0;
        break;
    case Phase::Showing: {
        const float k = std::min(_t / 0.25f, 1.0f);
        // Grows to 1.15 of the base size over the first 70% of the time, then eases back to 1. At
        // 0.125 seconds k is 0.5 and the factor about 0.82.
        scale = _baseScale * (k < 0.7f ? k / 0.7f * 1.15f : 1.15f - (k - 0.7f) / 0.3f * 0.15f);
        if (k >= 1) {
            _phase = Phase::Shown;
            // The bob starts from sine 0, which is exactly the base size, so the change of phase
            // does not jump.
            _t = 0;
        }
        break;
    }
    case Phase::Shown: scale = _baseScale * (1 + 0.05f * engine::Sin(_t * 5)); break;
    case Phase::Leaving: {
        const float k = std::min(_t / 0.2f, 1.0f);
        scale = _baseScale * (1 - k);
        if (k >= 1) _phase = Phase::Hidden;
        break;
    }
    case Phase::Caught: {
        const float k = std::min(_t / 0.25f, 1.0f);
        // Halfway through, the coin is 1.2 times its size but only a quarter opaque.
        scale = _baseScale * (1 + 0.4f * k);
        alpha = (1 - k) * (1 - k); // gone before its dark rim can read as a smudge
        if (k >= 1) _phase = Phase::Hidden;
        break;
    }
    }
    go.SetLocalScale({scale, scale, 1});
    SetAlpha(go, alpha);
}

// ---- gate -----------------------------------------------------------------------------------

void GateAnimController::OnParameter(engine::Animator& anim, int id) {
    if (id == kTouch && anim.ConsumeTrigger(kTouch)) _flash = 0.15f;
}

void GateAnimController::Tick(engine::Animator& anim, float dt) {
    const float target = anim.GetBool(kShow) ? 1.0f : 0.0f;
    const float step = dt / 0.3f;
    // A full raise or drop takes 0.3 seconds. A change of Show midway carries on from the present
    // value, so a half-raised gate needs 0.15 seconds to vanish, and min and max stop it at the
    // target.
    _shown = _shown < target ? std::min(target, _shown + step) : std::max(target, _shown - step);
    _flash = std::max(0.0f, _flash - dt);
    for (auto* s : anim.gameObject().GetComponents<engine::SpriteRenderer>()) {
        s->color.a = _shown;
        // The gate rests slightly dimmed, which leaves room for a touch to brighten it.
        const float f = _flash > 0 ? 1.0f : 0.85f;
        s->color.r = s->color.g = s->color.b = f;
    }
    (void)kDown;
}

// ---- character ------------------------------------------------------------------------------

void CharAnimController::OnParameter(engine::Animator& anim, int id) {
    if (id == kCharNumber) {
        // A row outside the table leaves the present sprite in place.
        const int row = anim.GetInteger(kCharNumber);
        if (row >= 0 && row < static_cast<int>(_looks.size()))
            if (auto* spr = anim.gameObject().GetComponentInChildren<engine::SpriteRenderer>())
                spr->sprite = _looks[static_cast<size_t>(row)];
    } else if (id == kReset && anim.ConsumeTrigger(kReset)) {
        _pop = 0;
    }
}

void CharAnimController::Tick(engine::Animator& anim, float dt) {
    _t += dt;
    _pop = std::min(1.0f, _pop + dt / 0.3f);
    const int action = anim.GetInteger(kCharAction);
    // A pop that overshoots a little, then the run squash or the idle breathing.
    const float u = _pop - 1;
    // Gives 0 at _pop 0, about 1.09 at 0.5 and exactly 1 at 1, so a settled character is not
    // scaled by it.
    const float pop = 1 + 2.70158f * u * u * u + 1.70158f * u * u;
    float sx = 1, sy = 1;
    if (action != 0) {
        // The two axes swing in opposite directions: height between 1.06 and 1.14, width between
        // 0.95 and 0.89. Any non-zero action gets the same stretch.
        const float w = engine::Sin(_t * 30);
        sy = 1.10f + 0.04f * w;
        sx = 0.92f - 0.03f * w;
    } else {
        // The breath settles when the player has been away a while (a menu left alone rests).
        const float k = engine::IdleMotion(anim.engine(), _breath, dt);
        sy = 1 + 0.03f * k * engine::Sin(_t * 4);
        sx = 1 - 0.015f * k * engine::Sin(_t * 4);
    }
    // The picture squashes, not the object: its collider must not grow with the run.
    engine::GameObject& go = anim.gameObject();
    // Without a sprite the object itself is scaled.
    auto* spr = go.GetComponentInChildren<engine::SpriteRenderer>();
    (spr ? spr->gameObject() : go).SetLocalScale({sx * pop, sy * pop, 1});
}

} // namespace content
