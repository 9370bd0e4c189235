/*
 * Slides an enemy between two points with a linear tween, which can end in two ways. On arrival
 * the tween's callback frees the lane and destroys the object. FallDown instead kills the tween,
 * frees the lane at once and triggers the fall animation, so the object lives on until
 * KillAfterFall is called.
 */
#include "gameplay/PongEnemyController.h"

#include "engine/Engine.h"
#include "engine/Physics2D.h"
#include "engine/Renderers.h"
#include "engine/tween/TweenManager.h"

namespace {
const int kAnimFall = engine::Animator::StringToHash("Fall");
}

void PongEnemyController::Start() {
    if (auto* t = _trail.Get()) {
        t->SetActive(true);
        if (auto* tr = t->GetComponent<engine::TrailRenderer>()) tr->Clear();
    }
}

void PongEnemyController::MoveFromTo(engine::Vec3 fromPoint, engine::Vec3 toPoint, float moveTime, bool checkRotation) {
    engine::GameObject& go = gameObject();
    // Equal x values count as no rightward move, so a vertical path keeps the facing.
    if (fromPoint.x < toPoint.x && checkRotation) {
        engine::Vec3 e = go.localEulerAngles();
        e.y -= 180.0f; // drawn facing left; a half turn about the vertical axis faces it right
        go.SetLocalEulerAngles(e);
    }
    go.SetPosition(fromPoint);
    engine::GameObject* self = &go;
    engine::Engine& eng = engine();
    eng.tweens()
        .To([self] { return self->position(); }, [self](engine::Vec3 v) { self->SetPosition(v); }, toPoint, moveTime)
        ->SetEase(engine::tween::Ease::Linear)
        .SetId(kMoveActionName)
        .SetTarget(self)
        .OnComplete([this, self, &eng] {
            NotifyEnemyGone();
            eng.Destroy(self);
        });
}

void PongEnemyController::FallDown() {
    _leaving = true;
    if (auto* t = _trail.Get()) t->SetActive(false);
    if (auto* col = gameObject().GetComponent<engine::Collider2D>()) col->SetEnabled(false);
    // Finds the tween by the target set in MoveFromTo; left running, it would keep moving the
    // falling enemy and report the lane free a second time on arrival.
    engine().tweens().KillByTarget(&gameObject(), false);
    NotifyEnemyGone();
    if (auto* anim = gameObject().GetComponent<engine::Animator>()) anim->SetTrigger(kAnimFall);
}

void PongEnemyController::KillAfterFall() { engine().Destroy(&gameObject()); }

void PongEnemyController::NotifyEnemyGone() {
    if (auto* m = gm.Get()) m->EnemyGone(lane);
}
