// Shifts several interface elements by a fixed offset while their button is held. The scene
// binds OnButtonDown / OnButtonUp to the button's pointer down and up, and the enter / exit
// entry points to the pointer entering and leaving it: while held, sliding off puts the
// elements back and sliding on shifts them again.
//
// A press adds the offset to where each element is, so two presses without a release shift by
// twice the offset; a release always puts them back where they were on creation. Elements that
// have been destroyed since are skipped. The list must be set before the object wakes up.
#pragma once

#include <vector>

#include "engine/Object.h"
#include "engine/ui/RectTransform.h"

class ButtonObjectsMover : public engine::Component {
public:
    std::vector<engine::Ref<engine::GameObject>> objectsToMove; // interface elements with a RectTransform
    engine::Vec2 offset;                                        // canvas units added while pressed

    // Run-time state.
    std::vector<engine::Vec2> _defPoses; // anchored position of each element on creation, same order
    bool _pressed = false;               // between OnButtonDown and OnButtonUp

    void Awake() override;
    bool WantsUpdate() const override { return false; }

    void OnButtonDown();
    void OnButtonUp();
    void OnPointerEnter(); // shifts again while held
    void OnPointerExit();  // puts back while held, stays held

private:
    void PressObjects();
    void ReleaseObjects();
};
