/*
 * Turns pointer events into scale tweens on a list of objects and runs a looping pulse on one
 * other object. Start records the default scales and hooks the event trigger, whose callbacks lead
 * to PressObjects or ReleaseObjects; the end of a release tween leads back to StartPulse. Update
 * only decides when a running pulse may settle and when it resumes. Presses and releases depend on
 * the scales Start records, because both loops stop at the shorter of the two lists.
 */
#include "ui/BtnScaleScript.h"

#include "engine/Engine.h"
#include "engine/IdleSettle.h"
#include "engine/ObjectTweens.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/EventTrigger.h"

namespace {
constexpr float kPressTime = 0.1f;       // seconds to shrink
constexpr float kReleaseTime = 0.4f;     // seconds of the elastic return
constexpr float kReleaseAmplitude = 2;   // overshoot of the elastic return
constexpr float kPulseDipTime = 0.05f;   // seconds down to the dip of a beat
constexpr float kPulseSwingTime = 0.15f; // seconds up to the peak, and back to rest

engine::tween::TweenPtr ScaleTo(engine::GameObject* go, float s, float duration) {
    return engine::TweenLocalScale(*go, engine::Vec3{s, s, s}, duration);
}
} // namespace

void BtnScaleScript::Start() {
    if (!_objectsToScale.empty()) {
        _objectsDefScale.clear();
        // A null entry still gets a value, so index i means the same object in both lists. Only x
        // is kept, and ScaleTo writes one number to all three axes, so an object scaled (1, 2, 1)
        // would return as (1, 1, 1).
        for (const auto& o : _objectsToScale) _objectsDefScale.push_back(o ? o->localScale().x : 1.0f);
    }
    _btn = _refBtn ? _refBtn : engine::Ref<engine::ui::Button>(gameObject().GetComponent<engine::ui::Button>());

    auto* trigger = gameObject().GetComponent<engine::ui::EventTrigger>();
    if (!trigger) trigger = gameObject().AddComponent<engine::ui::EventTrigger>();
    const engine::Ref<BtnScaleScript> self(this);
    trigger->onDown.push_back([self](const engine::ui::PointerEventData&) {
        if (self) self->OnPress();
    });
    trigger->onUp.push_back([self](const engine::ui::PointerEventData&) {
        if (self) self->OnRelease();
    });
    trigger->onExit.push_back([self](const engine::ui::PointerEventData&) {
        if (self) self->OnRelease();
    });

    if (_animatePulse) StartPulse();
}

void BtnScaleScript::Update() {
    if (!_animatePulse) return;
    const bool away = engine::IdleSettled(engine());
    if (away && pulsing()) {
        // Stopped only in the rest between two beats, where the object stands at its rest
        // scale: the pulse settles without a jump.
        const engine::GameObject* go = _objectToAnimate.Get();
        // In mid-beat the scale differs from _normalScale, so the test fails and is tried again on
        // later frames until the interval at the end of the sequence.
        if (go && go->localScale().x == _normalScale) {
            _pulseSequence->Kill();
            _pulseSettled = true;
        }
    } else if (!away && _pulseSettled) {
        _pulseSettled = false;
        // While the button is held the pulse is not started here; the end of a release tween does
        // that.
        if (!_pressed) StartPulse();
    }
}

void BtnScaleScript::OnDisable() {
    if (_pulseSequence) {
        _pulseSequence->Kill();
        SetPulseRestScale();
    }
}

void BtnScaleScript::OnPress() {
    StopPulse();
    _pressed = true;
    PressObjects();
}

void BtnScaleScript::OnRelease() {
    _pressed = false;
    ReleaseObjects();
}

void BtnScaleScript::OnPointerEnter() {
    StopPulse();
    if (_pressed) PressObjects();
}

void BtnScaleScript::OnPointerExit() {
    // _pressed stays set, unlike in the trigger's exit callback, which goes through OnRelease.
    // That lets OnPointerEnter shrink the objects again.
    if (_pressed) ReleaseObjects();
}

void BtnScaleScript::PressObjects() {
    // Without any button to ask there is nothing that gates the press.
    if (_btn && !_btn->interactable()) return;
    auto& tw = engine().tweens();
    for (size_t i = 0; i < _objectsToScale.size() && i < _objectsDefScale.size(); ++i) {
        engine::GameObject* go = _objectsToScale[i].Get();
        if (!go) continue;
        tw.KillByTarget(go);
        // The target comes from the recorded default, not the current scale, so repeated presses
        // do not compound: a default of 1.2 with offset 0.9 always gives 1.08.
        ScaleTo(go, _objectsDefScale[i] * _scaleOffset, kPressTime);
    }
}

void BtnScaleScript::ReleaseObjects() {
    const engine::Ref<BtnScaleScript> self(this);
    for (size_t i = 0; i < _objectsToScale.size() && i < _objectsDefScale.size(); ++i) {
        engine::GameObject* go = _objectsToScale[i].Get();
        if (!go) continue;
        ScaleTo(go, _objectsDefScale[i], kReleaseTime)
            ->SetEase(engine::tween::Ease::OutElastic, kReleaseAmplitude)
            .OnComplete([self] {
                // A deactivated object counts as disabled: its behaviours have had OnDisable.
                if (self && self->_animatePulse && self->isActiveAndEnabled()) self->StartPulse();
            });
    }
}

void BtnScaleScript::SetPulseRestScale() {
    if (auto* go = _objectToAnimate.Get()) go->SetLocalScale({_normalScale, _normalScale, 0});
}

void BtnScaleScript::StartPulse() {
    engine::GameObject* go = _objectToAnimate.Get();
    if (!go) return;
    _pulseSettled = false;
    // With three objects released, this runs three times; without the kill, endless sequences
    // would pile up on the same object.
    if (_pulseSequence) _pulseSequence->Kill();
    SetPulseRestScale();
    auto seq = engine().tweens().MakeSequence();
    // With the default fields a loop goes 1, 0.95, 1.1, 1 twice in 0.7 s, then rests 1 s. It ends
    // at the scale it began with, so the restart shows no jump.
    seq->Append(ScaleTo(go, _minScale, kPulseDipTime))
        .Append(ScaleTo(go, _maxScale, kPulseSwingTime))
        .Append(ScaleTo(go, _normalScale, kPulseSwingTime))
        .Append(ScaleTo(go, _minScale, kPulseDipTime))
        .Append(ScaleTo(go, _maxScale, kPulseSwingTime))
        .Append(ScaleTo(go, _normalScale, kPulseSwingTime))
        .AppendInterval(_pauseTime);
    seq->SetLoops(-1, engine::tween::LoopType::Restart);
    seq->SetTarget(go);
    _pulseSequence = seq;
}

void BtnScaleScript::StopPulse() {
    if (!_objectToAnimate) return;
    if (_pulseSequence) _pulseSequence->Kill();
    // Applied even when no pulse has run, so any press puts the object at _normalScale.
    SetPulseRestScale();
}
