// A single scale bump: up to `scaleMultiplier` times the resting scale in half of `scaleTime`,
// then back in the other half. The way down starts on the message "ScaleDownNow" that the way
// up delivers to this object when it ends. Asking for a bump during one starts afresh from the
// current scale; the bump always ends at the scale the object had on creation.
#pragma once

#include <string>

#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "ui/MessageReceiver.h"

class OneTimeScaler : public engine::Component, public IMessageHandler {
public:
    static constexpr const char* kScaleActionName = "ScaleAction"; // name of the bump's tweens

    float scaleTime = 0.3f;       // seconds of the whole bump
    float scaleMultiplier = 1.1f; // peak scale as a factor of the resting one

    // Run-time state.
    engine::Vec3 _defScale; // local scale on creation

    void Awake() override;
    bool WantsUpdate() const override { return false; }

    void ScaleUpNow();
    void ScaleDownNow(); // message handler
    bool HandleMessage(const std::string& message) override;

private:
    engine::tween::TweenPtr ScaleTo(engine::Vec3 to);
};
