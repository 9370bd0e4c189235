/*
 * Runs a scale bump as two tweens joined by a message: the end of ScaleUpNow's tween comes back
 * through HandleMessage and starts ScaleDownNow.
 */
#include "ui/OneTimeScaler.h"

#include "engine/Engine.h"
#include "engine/ObjectTweens.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr const char* kScaleDownMessage = "ScaleDownNow";
}

void OneTimeScaler::Awake() { _defScale = gameObject().localScale(); }

engine::tween::TweenPtr OneTimeScaler::ScaleTo(engine::Vec3 to) {
    // Each way gets half the time: 0.15 s at the default 0.3. The id is what lets ScaleUpNow stop
    // either way.
    auto t = engine::TweenLocalScale(gameObject(), to, scaleTime / 2);
    t->SetId(kScaleActionName);
    return t;
}

void OneTimeScaler::ScaleUpNow() {
    engine::GameObject* go = &gameObject();
    // The peak is taken from _defScale, not the current scale, so repeated bumps do not add up.
    engine().tweens().KillById(kScaleActionName, go);
    // The tween dies with the object, so `go` is alive whenever the completion runs.
    ScaleTo(_defScale * scaleMultiplier)->OnComplete([go] { DeliverMessage(*go, kScaleDownMessage); });
}

void OneTimeScaler::ScaleDownNow() { ScaleTo(_defScale); }

bool OneTimeScaler::HandleMessage(const std::string& message) {
    if (message != kScaleDownMessage) return false;
    ScaleDownNow();
    return true;
}
