/*
 * Keeps a score, writes it as text and animates the display's scale. SetScore stores the value,
 * refreshes the digits and may start Pop, while Appear and Disappear hand over to ObjectAppear if
 * the object has one and otherwise tween the scale themselves. Pops and the scale tweens return to
 * _defScale, which is taken in Start.
 */
#include "ui/ScoreController.h"

#include "engine/Engine.h"
#include "engine/ObjectTweens.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr float kSpringBackTime = 0.1f; // seconds
constexpr float kAppearTime = 0.3f;     // seconds
} // namespace

void ScoreController::Awake() {
    _objAppScript = gameObject().GetComponent<ObjectAppear>();
    _bitmapTextScript = gameObject().GetComponent<BitmapText>();
}

void ScoreController::Start() { _defScale = gameObject().localScale(); }

void ScoreController::ShowText() {
    // Without a BitmapText the score is still kept, just not drawn.
    if (auto* t = _bitmapTextScript.Get()) t->SetText(std::to_string(_score));
}

void ScoreController::SetScore(int v) {
    // The comparison has to be made before _score is overwritten.
    const bool higher = v > _score;
    _score = v;
    ShowText();
    if (higher && scaleWhileInc) Pop();
}

// Both the growth and the spring back carry this id, so a pop counts as running until it has
// settled.
bool ScoreController::popping() const { return engine().tweens().IsTweening(kScaleActionName, &gameObject()); }

void ScoreController::Pop() {
    auto& tw = engine().tweens();
    tw.KillById(kScaleActionName, &gameObject(), false);
    engine::GameObject* self = &gameObject();
    // Sizes come from the resting scale, so quick successive pops do not build up: at rest scale 1
    // and amount 1.1 each one peaks at 1.1.
    const engine::Vec3 def = _defScale;
    auto scaleTo = [self](float x, float y, float time) {
        auto t = engine::TweenLocalScale(*self, engine::Vec3{x, y, self->localScale().z}, time);
        t->SetEase(engine::tween::Ease::OutExpo).SetId(kScaleActionName);
        return t;
    };
    scaleTo(def.x * scaleAmount, def.y * scaleAmount, scaleTime)->OnComplete([scaleTo, def] {
        scaleTo(def.x, def.y, kSpringBackTime);
    });
}

void ScoreController::Appear() {
    if (auto* a = _objAppScript.Get()) {
        a->AnimateAppearNow();
        return;
    }
    engine::GameObject* self = &gameObject();
    self->SetActive(true);
    auto& tw = engine().tweens();
    // A running pop would write the same scale, so it is stopped before the display is set to zero
    // width and height.
    tw.KillById(kScaleActionName, &gameObject(), false);
    self->SetLocalScale({0, 0, _defScale.z});
    engine::TweenLocalScale(*self, _defScale, kAppearTime)->SetEase(engine::tween::Ease::OutBack);
}

void ScoreController::Disappear() {
    if (auto* a = _objAppScript.Get()) {
        a->AnimateDisappearNow();
        return;
    }
    engine::GameObject* self = &gameObject();
    auto& tw = engine().tweens();
    tw.KillById(kScaleActionName, &gameObject(), false);
    // The object is switched off only once it has shrunk, which is why Appear switches it on
    // first.
    engine::TweenLocalScale(*self, engine::Vec3{0, 0, _defScale.z}, kAppearTime)
        ->SetEase(engine::tween::Ease::InBack)
        .OnComplete([self] { self->SetActive(false); });
}
