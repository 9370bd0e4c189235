// Press feedback for a button: the listed objects shrink while a finger is on the button and
// spring back with an elastic overshoot when it lifts or slides off. Optionally one object
// throbs while the button is idle (a double beat, then a rest) to draw the eye.
//
// The component does not perform the button's action. At Start it hooks itself onto the
// object's EventTrigger (added when missing): down presses, up and exit release. Sliding back
// onto the button after an exit does not press again. The four argument-less entry points at
// the bottom are for scenes that prefer to bind the pointer themselves.
//
// Subtle points:
// - the press is gated by the button's interactable state, the release is not, so a release
//   always plays the elastic return (and its end restarts the pulse);
// - a press kills whatever tween runs on each object (a release under way included) and
//   shrinks from where the object is; a release kills nothing;
// - every finished release tween restarts the pulse (once per object), each restart replacing
//   the sequence before it; disabling stops the pulse and it resumes only after a release;
// - the pulse settles in the rest between two beats once the player has been away a while
//   (IdleSettle.h), and starts again with the next input.
#pragma once

#include <vector>

#include "engine/Object.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Button.h"

class BtnScaleScript : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> _objectsToScale; // shrink on press; may be empty
    float _scaleOffset = 0.9f;                        // press scale as a factor of each object's default scale
    engine::Ref<engine::ui::Button> _refBtn;          // gates the press; the button on this object when empty
    bool _animatePulse = false;                       // pulse _objectToAnimate while idle
    engine::Ref<engine::GameObject> _objectToAnimate; // the pulsing object
    float _maxScale = 1.1f;                           // peak scale of a pulse
    float _minScale = 0.95f;                          // dip scale of a pulse
    float _normalScale = 1;                           // rest scale of the pulsing object
    float _pauseTime = 1;                             // seconds of rest between two pulse groups

    // Run-time state.
    engine::Ref<engine::ui::Button> _btn;      // the gating button chosen at Start
    bool _pressed = false;                     // a pointer is down on the button
    engine::tween::SequencePtr _pulseSequence; // the running (or last) pulse
    std::vector<float> _objectsDefScale;       // default x scale of each of _objectsToScale, same order
    bool _pulseSettled = false;                // the pulse stopped for a player away, to start again

    void Start() override;
    void OnDisable() override;
    void Update() override; // settles and wakes the pulse

    // Entry points a scene may bind to the pointer directly.
    void OnPointerDown() { OnPress(); }
    void OnPointerUp() { OnRelease(); }
    void OnPointerEnter(); // stops the pulse; presses again while still held
    void OnPointerExit();  // releases while held, but stays held

    void StartPulse();
    void StopPulse();
    bool pulsing() const { return _pulseSequence && _pulseSequence->IsActive(); }

private:
    void OnPress();
    void OnRelease();
    void PressObjects();
    void ReleaseObjects();
    void SetPulseRestScale();
};
