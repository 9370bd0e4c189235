#include "gameplay/BigRedGuyController.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/Constants.h"
#include "core/StatePersister.h"
#include "core/Toolbox.h"
#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/SimMath.h"
#include "gameplay/CharController.h"
#include "gameplay/PongEnemyController.h"

namespace {
const int kAnimTouch = engine::Animator::StringToHash("Touch");

// The speed curve is read past its ends as well, so the curves that have a closed form are
// evaluated here; the rest fall back to the tween library (clamped).
float EaseUnclamped(engine::tween::Ease ease, float t) {
    using engine::tween::Ease;
    constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutSine: return engine::Sin(t * kHalfPi);
    case Ease::InSine: return 1 - engine::Cos(t * kHalfPi);
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InQuad: return t * t;
    default: return engine::tween::Evaluate(ease, t);
    }
}
} // namespace

void BigRedGuyController::Awake() {
    auto* tb = Toolbox::Instance();
    _sp = tb ? tb->statePersister.Get() : nullptr;
}

void BigRedGuyController::Start() {
    if (_char)
        if (auto* cc = _char->GetComponent<CharController>()) _maxSpeed = cc->moveSpeed;
    _minSpeed = 0;
}

float BigRedGuyController::SpeedAt(float distance) const {
    const float span = _maxDistance - _minDistance;
    if (span == 0) return distance >= _maxDistance ? _maxSpeed : _minSpeed;
    const float t = (_maxDistance - distance) / span;
    return _maxSpeed + (_minSpeed - _maxSpeed) * EaseUnclamped(_speedEase, t);
}

float BigRedGuyController::ClimbSpeedAt(float distance) const {
    const float speed = SpeedAt(distance);
    return distance < _maxDistance ? std::min(speed, _maxSpeed) : speed;
}

float BigRedGuyController::NextY(float chaserY, float charY, float dt) const {
    const float speed = ClimbSpeedAt(charY - chaserY);
    if (!std::isfinite(speed)) return chaserY;
    const float y = chaserY + speed * dt;
    // Never above the contact band; one already above it (a character below it) stays put.
    const float top = std::max(chaserY, charY - _contactDistance);
    return std::min(y, top);
}

void BigRedGuyController::Update() {
    if (!canMove || !_sp || _sp->gameState != GameState::GameRunning || !_char) return;
    engine::GameObject& go = gameObject();
    const float y = go.position().y;
    const float next = NextY(y, _char->position().y, engine().time.deltaTime);
    if (next != y) go.TranslateLocalUp(next - y);
}

void BigRedGuyController::Disappear() {
    if (_startPosition) gameObject().SetPosition(_startPosition->position());
}

void BigRedGuyController::OnTriggerEnter2D(engine::Collider2D& other) {
    engine::GameObject& og = other.gameObject();
    if (og.CompareTag(Constants::kTagPlayer)) {
        if (_anim) _anim->SetTrigger(kAnimTouch);
        return;
    }
    // Level enemies it reaches are swallowed at once, without their fall. Only enemies: the
    // harmful parts of barriers and circles carry the same tag and stay.
    if (!_sp || _sp->gameType != GameType::Story || !og.CompareTag(Constants::kTagShark)) return;
    for (engine::GameObject* g = &og; g; g = g->parent())
        if (g->GetComponent<PongEnemyController>()) {
            engine().Destroy(g);
            return;
        }
}
