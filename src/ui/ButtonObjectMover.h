// Shifts one interface element while its button is held, by switching the element's pivot:
// the anchored position stays, so the picture moves by (old pivot - new pivot) x its size.
// Nothing is tweened. OnButtonDown and OnButtonUp are bound to the button's pointer down and up
// by the scene; `objectToMove` must be set before the object first wakes up.
#pragma once

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

class ButtonObjectMover : public engine::Component {
public:
    engine::Ref<engine::GameObject> objectToMove; // an interface element with a RectTransform
    engine::Vec2 pressedObjectPivot;              // its pivot while pressed (fractions of its rect)

    // Run-time state.
    engine::Vec2 _defPivot;                        // its pivot on creation
    engine::Ref<engine::ui::RectTransform> _trans; // its RectTransform

    void Awake() override;
    bool WantsUpdate() const override { return false; }

    void OnButtonDown();
    void OnButtonUp();
};
