#include "ui/ScrollBtnScript.h"

#include "core/MyDebug.h"
#include "engine/Engine.h"
#include "engine/ObjectTweens.h"
#include "engine/tween/TweenManager.h"

namespace {
constexpr float kPressTime = 0.1f;     // seconds to reach the press scale
constexpr float kReleaseTime = 0.4f;   // seconds of the elastic return
constexpr float kReleaseAmplitude = 2; // overshoot of the elastic return

engine::tween::TweenPtr ScaleTo(engine::GameObject* go, float s, float duration) {
    return engine::TweenLocalScale(*go, engine::Vec3{s, s, s}, duration);
}
} // namespace

void ScrollBtnScript::Start() { btn = gameObject().GetComponent<engine::ui::Button>(); }

void ScrollBtnScript::OnPointerDown(const engine::ui::PointerEventData&) {
    // Without any button to ask there is nothing that gates the press.
    if (btn && !btn->interactable()) return;
    for (const auto& o : objectsToScale) {
        engine::GameObject* go = o.Get();
        if (!go) continue;
        engine().tweens().KillByTarget(go);
        ScaleTo(go, scaleOffset, kPressTime);
    }
}

void ScrollBtnScript::ReleaseObjects() {
    for (const auto& o : objectsToScale)
        if (engine::GameObject* go = o.Get())
            ScaleTo(go, 1, kReleaseTime)->SetEase(engine::tween::Ease::OutElastic, kReleaseAmplitude);
}

void ScrollBtnScript::Click() { MyDebug::Log("! CLICK !"); }
