// Slides an object onto the screen to a point given in view coordinates (0..1 from the bottom
// left, one point for a wide view and one for a tall one) and back off to where it rested on
// creation. Once it has arrived it can let a child picture hop, and then it switches on the
// components listed in `whatToEnable`. The score label is shown and hidden through it.
//
// Every operation first stops the object's running moves, so any of them may follow any other
// at any moment: a disappear during the move in slides back from wherever the object is.
//
// Arrival is announced by the message "OnAnimationgComplete" delivered to the object (see
// MessageReceiver), so every ObjectAppear on it hears it. The hop of `innerSprite` is answered
// by this ObjectAppear, the one that started it: its own `whatToEnable` are switched on when the
// hop lands. A hop started while another is under way begins again from the picture's resting
// place instead of from mid-air, so hops never make it drift.
#pragma once

#include <string>
#include <vector>

#include "engine/Camera.h"
#include "engine/Object.h"
#include "ui/MessageReceiver.h"

class ObjectAppear : public engine::Component, public IMessageHandler {
public:
    engine::Ref<engine::Camera> cameraToPos;     // positions the object; the main camera when empty
    float timeToMove = 0.5f;                     // seconds of the move in, and of the move out
    engine::Vec2 normPosInLanscape;              // target in view coordinates when the view is wider than tall
    engine::Vec2 normPosInPortrait;              // target in view coordinates otherwise
    bool lockX = false;                          // keep the current x instead of the target's
    bool lockY = false;                          // keep the current y instead of the target's
    bool easeBackOut = false;                    // move in with an overshoot ("easeOutBack")
    bool jumpXBeforeY = false;                   // set x to the target at once, then slide
    bool jumpYBeforeX = false;                   // set y to the target at once, then slide
    engine::Ref<engine::GameObject> innerSprite; // a child picture that hops after arrival
    bool easeBackOutInnerSpr = false;            // move in linearly, then let innerSprite hop
    std::vector<engine::Ref<engine::Component>> whatToEnable; // enabled once the appearance is complete

    // Run-time state.
    engine::Ref<engine::Camera> _camera; // the camera in use
    engine::Vec3 _newPos;                // world units: the last target computed
    engine::Vec3 _defPos;                // world units: where the object rests before appearing

    void Awake() override;
    bool WantsUpdate() const override { return false; }

    void AnimateAppearNow();
    void AnimateDisappearNow();
    void StopAnimatingNow();

    // Message handlers.
    void OnAnimationgComplete();
    void DisableAnimatingFlag();
    bool HandleMessage(const std::string& message) override;

    engine::Vec3 CalculateNewPos();

private:
    void StopMoves();
    void PerformJumpIfNeeded();
    void EnableScripts();
    void HopInnerSprite(engine::GameObject& inner);

    engine::Vec3 _innerRest; // local position the hopping picture comes back to
};
