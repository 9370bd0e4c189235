/*
 * Sends an enemy back and forth between two points with one looping tween sequence, and takes it
 * out of play when it falls or touches the chaser. StartMoveFromTo builds the sequence and keeps
 * it in _moveTween; StopPatrol is the one place that ends it, shared by a new patrol, the fall and
 * destruction.
 */
#include "gameplay/StoryEnemyController.h"

#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/tween/TweenManager.h"

void StoryEnemyController::Start() {
    if (auto* t = _trail.Get()) {
        t->SetActive(true);
        if (auto* tr = t->GetComponent<engine::TrailRenderer>()) tr->Clear();
    }
}

void StoryEnemyController::Face(bool right) {
    engine::GameObject& go = gameObject();
    engine::Vec3 e = go.localEulerAngles();
    // Only the vertical angle is replaced, so a tilt about the other two axes survives a turn.
    e.y = right ? 180.0f : 0.0f;
    go.SetLocalEulerAngles(e);
}

void StoryEnemyController::StopPatrol() {
    if (_moveTween) _moveTween->Kill(false);
    // Dropping the pointer makes patrolling() false and a second call harmless.
    _moveTween.reset();
}

void StoryEnemyController::StartMoveFromTo(engine::Vec3 fromPoint, engine::Vec3 toPoint, float moveTime) {
    // Every facing follows the direction of travel. (Comparing the ends with x 0 gives the same
    // answer in a corridor centred on x 0, and a wrong one anywhere else.)
    const bool outwardRight = fromPoint.x < toPoint.x;
    Face(outwardRight);
    // The old sequence has to go first, or two would write the same position.
    StopPatrol();
    _fromPoint = fromPoint;
    _toPoint = toPoint;
    _moveTime = moveTime;

    engine::GameObject* self = &gameObject();
    self->SetPosition(fromPoint);

    auto& tweens = engine().tweens();
    auto get = [self] { return self->position(); };
    auto set = [self](engine::Vec3 v) { self->SetPosition(v); };
    auto out = tweens.To<engine::Vec3>(get, set, toPoint, moveTime);
    out->SetEase(engine::tween::Ease::Linear);
    auto back = tweens.To<engine::Vec3>(get, set, fromPoint, moveTime);
    back->SetEase(engine::tween::Ease::Linear);

    _moveTween = tweens.MakeSequence();
    // From x -3 to x 3, outwardRight is true: the angle is 180 going out and 0 coming back. The
    // way back ends at fromPoint, so each restart continues without a jump.
    _moveTween->AppendCallback([this, outwardRight] { Face(outwardRight); })
        .Append(out)
        .AppendCallback([this, outwardRight] { Face(!outwardRight); })
        .Append(back);
    // Aimed at the object, so destroying the enemy (or killing the object's tweens) ends it.
    _moveTween->SetTarget(self).SetLoops(-1, engine::tween::LoopType::Restart);
}

void StoryEnemyController::FallDown() {
    if (auto* t = _trail.Get()) t->SetActive(false);
    // With its collider off, a falling enemy no longer meets the chaser's trigger and can finish
    // its animation.
    if (auto* col = gameObject().GetComponent<engine::Collider2D>()) col->SetEnabled(false);
    StopPatrol();
    if (auto* anim = gameObject().GetComponent<engine::Animator>()) anim->SetTrigger(kFall);
}

void StoryEnemyController::KillAfterFall() { engine().Destroy(&gameObject()); }

void StoryEnemyController::OnDestroy() { StopPatrol(); }

void StoryEnemyController::OnTriggerEnter2D(engine::Collider2D& other) {
    if (other.gameObject().CompareTag(kChaserTag)) engine().Destroy(&gameObject());
}
